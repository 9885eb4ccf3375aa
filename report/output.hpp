#pragma once

#include <string_view>

// Report output: pieces gather in a buffer that goes out before every kernel query and at
// the end, so a reader sees each stretch as soon as the tool may wait.
void print(std::string_view piece);
void flushOutput();

// A broken pipe on standard output must end the process by SIGPIPE, also when the tool was
// started with the signal ignored or blocked.
void restoreBrokenPipeSignal();
