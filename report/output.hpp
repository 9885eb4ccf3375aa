#pragma once

#include <string>
#include <string_view>

// Report output: pieces gather in a buffer that goes out before every kernel query and at
// the end, so a reader sees each stretch as soon as the tool may wait.
void print(std::string_view piece);

// The buffer a line is built in, emptied; null once the output has failed for good.
[[nodiscard]] std::string* lineBuffer();

// Adds the line built in that buffer to what is pending.
void printLineBuffer();

// Prints a line that `append` (one of the report's line functions: the string it appends
// to, then `args`) builds. The line is built whole before it joins what is pending, so that
// memory running out while it is built leaves none of it; its buffer is kept from line to
// line, so that building one allocates nothing once the buffer has grown to the longest.
template <class Append, class... Args> void printLine(Append append, const Args&... args) {
    if (std::string* line = lineBuffer()) {
        append(*line, args...);
        printLineBuffer();
    }
}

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
