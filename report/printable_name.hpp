#pragma once

#include <string>
#include <string_view>

// A name from the kernel or the namespace directory, safe to put on a terminal and naming
// exactly one string. Well-formed UTF-8 prints as it is, except that each byte of these
// becomes \xHH in lower-case hex: every byte of an ill-formed sequence (a lone continuation
// byte such as 0x9b, a truncated sequence, an overlong form, a surrogate, anything above
// U+10FFFF, 0xc0, 0xc1, 0xf5-0xff); the C0 controls, DEL and the C1 controls U+0080-U+009F;
// every format character (general category Cf of Unicode 15.1: invisible characters such as
// U+200B and U+FEFF, the bidirectional controls, the tag characters) and the line and
// paragraph separators U+2028 and U+2029; and the backslash itself, so that a printed \x
// always stands for an escape.
[[nodiscard]] std::string printableName(std::string_view name);

// The same text appended to a line being built.
void appendPrintableName(std::string& out, std::string_view name);
