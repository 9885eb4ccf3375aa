#pragma once

#include <string>
#include <string_view>

// Report output: pieces gather in a buffer that goes out before every kernel query and at
// the end, so a reader sees each stretch as soon as the tool may wait.
void print(std::string_view piece);

// What is pending, for a line to be built at its end; null once the output has failed for
// good.
[[nodiscard]] std::string* pendingOutput();

// Prints a line that `append` (one of the report's line functions: the string it appends
// to, then `args`) builds. The line is built straight at the end of what is pending, so that
// it is never copied; memory running out while it is built cuts what is pending back to where
// the line began, so that none of it is left.
template <class Append, class... Args> void printLine(Append append, const Args&... args) {
    if (std::string* out = pendingOutput()) {
        const std::size_t start = out->size();
        try {
            append(*out, args...);
        } catch (...) {
            out->resize(start); // shorter: never allocates
            throw;
        }
    }
}

// Writes out every byte gathered so far: a descriptor that would block is waited on until
// it takes more, a short write goes on from where it stopped, an interrupted one is tried
// again. Any other failure ends the output for the rest of the run (see outputFailed).
void flushOutput() noexcept;

// Closes standard output once the report is written: a file system that commits writes
// later (a network one, say) may report their failure only there, and it counts as a failed
// write. False when output failed, then or before.
[[nodiscard]] bool closeOutput() noexcept;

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
