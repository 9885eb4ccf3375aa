#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A name from the kernel or the namespace directory, safe to put on a terminal and naming
// exactly one string: nothing of it acts on the terminal, reorders the line, is drawn as nothing
// or as a blank other than the space, or is drawn onto the text before the name or onto an
// escape. The rule, stated here alone in the code: well-formed UTF-8 prints as it is, except that
// each byte of these becomes \xHH in lower-case hex:
// - every byte of an ill-formed sequence (a lone continuation byte such as 0x9b, a truncated
//   sequence, an overlong form, a surrogate, anything above U+10FFFF, 0xc0, 0xc1, 0xf5-0xff);
// - the C0 controls, DEL and the C1 controls U+0080-U+009F;
// - in Unicode 15.1: every format character (general category Cf: U+200B, U+FEFF, the
//   bidirectional controls, the tag characters), the line and paragraph separators U+2028 and
//   U+2029, every space separator but the space (Zs: U+00A0, U+3000, ...), U+2800 BRAILLE
//   PATTERN BLANK, every unassigned code point (Cn: U+0378, the noncharacters U+FDD0-U+FDEF and
//   the last two of every plane, U+FFFE and U+FFFF to U+10FFFE and U+10FFFF, all of planes 4 to
//   13, ...), and every Default_Ignorable_Code_Point (U+034F, the variation selectors, the
//   Hangul fillers, the rest of U+E0000-U+E0FFF, ...);
// - a combining mark (Mn, Mc, Me) that begins the name or follows a character printed escaped,
//   which it would otherwise be drawn onto;
// - a Hangul vowel or trailing consonant, which is drawn into the character before it, unless
//   that character printed as it is and takes it (by Hangul_Syllable_Type): a vowel (V:
//   U+1161-U+11A7, U+D7B0-U+D7C6) follows a leading consonant (L: U+1100-U+115E,
//   U+A960-U+A97C) or a vowel; a trailing consonant (T: U+11A8-U+11FF, U+D7CB-U+D7FB) follows a
//   vowel, a trailing consonant or a syllable (LV or LVT: U+AC00-U+D7A3). These are the joins of
//   Unicode's grapheme clusters but one, a vowel after a syllable that ends in a vowel, which is
//   escaped: the syllables are one class here;
// - the backslash itself, so that a printed \x always stands for an escape.
// A mark after a character printed as it is prints as it is too. The table of those code points
// is in printable_name.cpp, made by tools/unicode-table.sh. Appended to a line being built.
void appendPrintableName(std::string& out, std::string_view name);
