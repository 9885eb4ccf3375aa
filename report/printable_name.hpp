#pragma once

#include <string>
#include <string_view>

// A name from the kernel or the namespace directory, safe to put on a terminal: each control
// byte (0x00-0x1f, 0x7f, and both bytes of a UTF-8 C1 control C2 80..C2 9f) becomes \xHH,
// so that whoever chose the name cannot move the cursor or send the terminal commands.
[[nodiscard]] std::string printableName(std::string_view name);

// The same text appended to a line being built.
void appendPrintableName(std::string& out, std::string_view name);
