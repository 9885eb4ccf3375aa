#pragma once

#include <string_view>

// Report output: pieces gather in a buffer that goes out before every kernel query and at
// the end, so a reader sees each stretch as soon as the tool may wait.
void print(std::string_view piece);

// Writes out every byte gathered so far: a descriptor that would block is waited on until
// it takes more, a short write goes on from where it stopped, an interrupted one is tried
// again. Any other failure ends the output for the rest of the run (see outputFailed).
void flushOutput() noexcept;

// Standard output failed for good: a write failed (no space, an I/O error, a descriptor
// not open for writing), or standard output was closed when the run started. The report
// goes on without output and the run must end with status 1.
[[nodiscard]] bool outputFailed();

// Records that standard output failed with the given error number. The first failure
// prints the one line "netinv: write error: TEXT" on standard error, written as the report
// is (waited on, continued, tried again); later ones add nothing. Memory running out does not
// keep the line back: the text then comes from the C library.
void noteOutputFailure(int errorNumber) noexcept;

// A broken pipe on standard output must end the process by SIGPIPE, also when the tool was
// started with the signal ignored or blocked.
void restoreBrokenPipeSignal();
