#!/usr/bin/env bash
# The table of code points that report/printable_name.cpp prints apart, made from the Unicode
# data files, between the two marker lines in that source. Each code point gets one kind:
#   escaped   the C1 controls (Cc above U+007F); format characters (Cf); the line and paragraph
#             separators (Zl, Zp); space separators (Zs) other than U+0020; U+2800 BRAILLE
#             PATTERN BLANK (So, drawn as a blank); every unassigned code point (Cn: those that
#             UnicodeData.txt does not list, the noncharacters among them); and every
#             Default_Ignorable_Code_Point, whatever its category;
#   mark      the combining marks (Mn, Mc, Me);
#   leading, vowel, trailing, syllable
#             the Hangul_Syllable_Type of HangulSyllableType.txt: L, V, T, and LV or LVT;
# the first of these that holds, in this order. Sorted ranges, adjacent code points of one
# kind merged, three to a line.
#
#   tools/unicode-table.sh check [DIR]   fail unless the source holds the table DIR's files give
#   tools/unicode-table.sh write [DIR]   put that table into the source
#   tools/unicode-table.sh print [DIR]   print it
#
# DIR holds UnicodeData.txt, DerivedCoreProperties.txt and HangulSyllableType.txt; by default
# Debian's unicode-data (/usr/share/unicode). The table is of Unicode 15.1, and Debian's files
# are of 15.0. All that 15.1 changes in these classes is its 627 new characters, which 15.0
# leaves unassigned: the ideographs U+2EBF0..U+2EE5D (Lo), U+31EF (So) and the ideographic
# description characters U+2FFC..U+2FFF (So), none of them a mark, ignorable or Hangul. So with
# 15.0.0 files these are taken as assigned, 15.1.0 files are taken as they are, and files of
# any other version are refused.
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."

command=${1:-}
dir=${2:-/usr/share/unicode}
source=report/printable_name.cpp
begin='// Begin of the table made by tools/unicode-table.sh; not to be edited by hand.'
end='// End of the table made by tools/unicode-table.sh.'

usage() {
    sed -n '2,25s/^# \{0,1\}//p' "$self" >&2
    exit 2
}
case $command in
check | write | print) ;;
*) usage ;;
esac

for file in UnicodeData.txt DerivedCoreProperties.txt HangulSyllableType.txt; do
    [[ -r $dir/$file ]] || {
        echo "unicode-table: $dir/$file is missing (Debian package unicode-data)" >&2
        exit 2
    }
done
# The version that a data file names on its first line, "# Name-15.0.0.txt".
version_of() { sed -n "1s/^# $1-\([0-9.]*\)\.txt.*/\1/p" "$dir/$1.txt"; }
version=$(version_of DerivedCoreProperties)
[[ $(version_of HangulSyllableType) == "$version" ]] || {
    echo "unicode-table: DerivedCoreProperties.txt and HangulSyllableType.txt in $dir differ in version" >&2
    exit 2
}
# What 15.1 assigns that the files leave unassigned.
case $version in
15.0.0) additions="2EBF0..2EE5D 31EF 2FFC..2FFF" ;;
15.1.0) additions="" ;;
*)
    echo "unicode-table: the files in $dir are of Unicode '$version'; the table is of 15.1," \
        "made from files of 15.0.0 or 15.1.0" >&2
    exit 2
    ;;
esac

table() {
    # shellcheck disable=SC2016 # awk's own dollars
    awk -v additions="$additions" '
    function hex(s,    i, n) {
        n = 0
        s = tolower(s)
        for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
        return n
    }
    function mark(first, last, kind,    c) {
        for (c = first; c <= last; c++)
            if (kind == "escaped" || !(c in kindOf)) kindOf[c] = kind
    }
    # Code points that UnicodeData.txt does not list, but for those that 15.1 adds.
    function unassigned(first, last,    c) {
        for (c = first; c <= last; c++)
            if (c in added) found++
            else kindOf[c] = "escaped"
    }
    function kindOfCategory(gc, c) {
        if (gc == "Cf" || gc == "Zl" || gc == "Zp") return "escaped"
        if (gc == "Cc" && c > 127) return "escaped"
        if (gc == "Zs" && c != 32) return "escaped"
        if (c == 10240) return "escaped" # U+2800
        if (gc == "Mn" || gc == "Mc" || gc == "Me") return "mark"
        return ""
    }
    # The code point or first..last that a line of a property file begins with.
    function bounds(line,    bound, n) {
        sub(/[ \t]*[;#].*/, "", line)
        n = split(line, bound, /\.\./)
        boundFirst = hex(bound[1])
        boundLast = hex(bound[n])
    }
    # The value of a property file line: range; value # comment.
    function value(line,    part) {
        sub(/[ \t]*#.*/, "", line)
        split(line, part, ";")
        gsub(/[ \t]/, "", part[2])
        return part[2]
    }
    BEGIN {
        n = split(additions, addition, " ")
        for (i = 1; i <= n; i++) {
            bounds(addition[i])
            for (c = boundFirst; c <= boundLast; c++) { added[c] = 1; expected++ }
        }
        listed = 0 # the code point after the last that UnicodeData.txt listed
    }
    FNR == 1 { file++ }
    # UnicodeData.txt: code point; name; general category, in order of code point. A range is
    # two lines, First and Last; what lies between two lines is unassigned.
    file == 1 {
        split($0, field, ";")
        c = hex(field[1])
        if (field[2] ~ /, First>$/) { rangeFirst = c; next }
        first = field[2] ~ /, Last>$/ ? rangeFirst : c
        if (first > listed) unassigned(listed, first - 1)
        listed = c + 1
        kind = kindOfCategory(field[3], c)
        if (kind != "") mark(first, c, kind)
        next
    }
    file == 2 && FNR == 1 { unassigned(listed, 1114111) }
    # DerivedCoreProperties.txt: range; property # comment.
    file == 2 && /^[0-9A-F]/ && value($0) == "Default_Ignorable_Code_Point" {
        bounds($0)
        mark(boundFirst, boundLast, "escaped")
    }
    # HangulSyllableType.txt: range; L, V, T, LV or LVT # comment.
    file == 3 && /^[0-9A-F]/ {
        type = value($0)
        bounds($0)
        if (type == "L") mark(boundFirst, boundLast, "leading")
        else if (type == "V") mark(boundFirst, boundLast, "vowel")
        else if (type == "T") mark(boundFirst, boundLast, "trailing")
        else if (type == "LV" || type == "LVT") mark(boundFirst, boundLast, "syllable")
        else { print "unicode-table: unknown Hangul_Syllable_Type " type > "/dev/stderr"; failed = 1 }
    }
    END {
        if (failed) exit 1
        if (found != expected) {
            print "unicode-table: the files already assign some of " additions > "/dev/stderr"
            exit 1
        }
        print "// Unicode 15.1.0: UnicodeData.txt, DerivedCoreProperties.txt and HangulSyllableType.txt."
        print "constexpr CodePointRange kCodePoints[] = {"
        count = 0
        line = ""
        for (c = 0; c <= 1114111; c++) {
            if (!(c in kindOf)) continue
            first = c
            while ((c + 1) in kindOf && kindOf[c + 1] == kindOf[first]) c++
            entry = sprintf("%-29s", sprintf("{0x%05x, 0x%05x, %s},", first, c, kindOf[first]))
            line = line (count % 3 ? " " : "    ") entry
            if (++count % 3 == 0) { sub(/ +$/, "", line); print line; line = "" }
        }
        if (line != "") { sub(/ +$/, "", line); print line }
        print "};"
    }' "$dir/UnicodeData.txt" "$dir/DerivedCoreProperties.txt" "$dir/HangulSyllableType.txt"
}

# shellcheck source=tools/replace-table.sh
source tools/replace-table.sh

# One range a line, so that a range more or less shows as itself.
show_ranges() {
    ranges() { grep -o '{0x[0-9a-f]*, 0x[0-9a-f]*, [a-z]*}' "$1"; }
    diff <(ranges "$1") <(ranges "$2") | grep '^[<>]' | head -n 20
}

made=$(mktemp "${TMPDIR:-/tmp}/unicode-table.XXXXXX")
trap 'rm -f "$made" "$made.source"' EXIT
table >"$made"
put_table "$command" unicode-table "$source" "$begin" "$end" "$made" \
    "the one that the Unicode $version files in $dir give" \
    "the Unicode 15.1 table that the $version files in $dir give" show_ranges
