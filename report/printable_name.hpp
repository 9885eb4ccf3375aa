#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A name from the kernel or the namespace directory, safe to put on a terminal and naming
// exactly one string: nothing of it acts on the terminal, reorders the line, is drawn as nothing
// or as a blank other than the space, or is drawn onto the text before the name or onto an
// escape. Well-formed UTF-8 prints as it is, except that each byte of these becomes \xHH in
// lower-case hex: every byte of an ill-formed sequence
// (a lone continuation byte such as 0x9b, a truncated sequence, an overlong form, a surrogate,
// anything above U+10FFFF, 0xc0, 0xc1, 0xf5-0xff); the C0 controls, DEL and the C1 controls
// U+0080-U+009F; in Unicode 15.1, every format character (general category Cf: U+200B, U+FEFF,
// the bidirectional controls, the tag characters), the line and paragraph separators U+2028
// and U+2029, every space separator but the space (Zs: U+00A0, U+3000, ...) and every
// Default_Ignorable_Code_Point (U+034F, the variation selectors, the Hangul fillers, the rest
// of U+E0000-U+E0FFF, ...); a combining mark (Mn, Mc, Me) that begins the name or follows a
// character printed escaped, which it would otherwise be drawn onto; and the backslash itself,
// so that a printed \x always stands for an escape. A mark after a character printed as it is
// prints as it is too. The table of those code points is in printable_name.cpp, made by
// tools/unicode-table.sh.
[[nodiscard]] std::string printableName(std::string_view name);

// The same text appended to a line being built.
void appendPrintableName(std::string& out, std::string_view name);

// The same text written at `at`, for the lines still written in place into room counted with
// printableNameMax; returns the end. A byte of the name prints as at most four, "\xHH".
[[nodiscard]] constexpr std::size_t printableNameMax(std::size_t nameSize) {
    return 4 * nameSize;
}
[[nodiscard]] char* writePrintableName(char* at, std::string_view name);
