#!/usr/bin/env bash
# The table of code points that report/printable_name.cpp prints apart, made from the Unicode
# data files, between the two marker lines in that source:
#   escaped  the C1 controls (Cc above U+007F); format characters (Cf); the line and paragraph
#            separators (Zl, Zp); space separators (Zs) other than U+0020; and every
#            Default_Ignorable_Code_Point, whatever its category;
#   mark     the combining marks (Mn, Mc, Me) that are not escaped already.
# Sorted ranges, adjacent code points of one kind merged, three to a line.
#
#   tools/unicode-table.sh check [DIR]   fail unless the source holds the table DIR's files give
#                                       (made from files of any version that give the same)
#   tools/unicode-table.sh write [DIR]   put that table into the source
#   tools/unicode-table.sh print [DIR]   print it
#
# DIR holds UnicodeData.txt and DerivedCoreProperties.txt; by default Debian's unicode-data
# (/usr/share/unicode), which is Unicode 15.0. Unicode 15.1 adds nothing to these classes, so
# the list of its additions to make by hand is empty: its 627 new characters are the
# ideographs U+2EBF0..U+2EE5D (Lo), U+31EF (So) and the ideographic description characters
# U+2FFC..U+2FFF (So), and the table that its UnicodeData.txt and DerivedCoreProperties.txt
# (15.1.0) give is, range for range, the one that 15.0.0's give.
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."

command=${1:-}
dir=${2:-/usr/share/unicode}
source=report/printable_name.cpp
begin='// Begin of the table made by tools/unicode-table.sh; not to be edited by hand.'
end='// End of the table made by tools/unicode-table.sh.'

usage() {
    sed -n '2,20s/^# \{0,1\}//p' "$self" >&2
    exit 2
}
case $command in
check | write | print) ;;
*) usage ;;
esac

for file in UnicodeData.txt DerivedCoreProperties.txt; do
    [[ -r $dir/$file ]] || {
        echo "unicode-table: $dir/$file is missing (Debian package unicode-data)" >&2
        exit 2
    }
done
version=$(sed -n '1s/^# DerivedCoreProperties-\([0-9.]*\)\.txt.*/\1/p' "$dir/DerivedCoreProperties.txt")
[[ -n $version ]] || { echo "unicode-table: no version in $dir/DerivedCoreProperties.txt" >&2; exit 2; }

table() {
    # shellcheck disable=SC2016 # awk's own dollars
    awk -v version="$version" '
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
    function kindOfCategory(gc, c) {
        if (gc == "Cf" || gc == "Zl" || gc == "Zp") return "escaped"
        if (gc == "Cc" && c > 127) return "escaped"
        if (gc == "Zs" && c != 32) return "escaped"
        if (gc == "Mn" || gc == "Mc" || gc == "Me") return "mark"
        return ""
    }
    FNR == 1 { file++ }
    # UnicodeData.txt: code point; name; general category. A range is two lines, First and Last.
    file == 1 {
        split($0, field, ";")
        c = hex(field[1])
        if (field[2] ~ /, First>$/) { rangeFirst = c; next }
        first = field[2] ~ /, Last>$/ ? rangeFirst : c
        kind = kindOfCategory(field[3], c)
        if (kind != "") mark(first, c, kind)
        next
    }
    # DerivedCoreProperties.txt: code point or first..last; property # comment.
    file == 2 && /^[0-9A-F]/ {
        line = $0
        sub(/[ \t]*#.*/, "", line)
        split(line, part, ";")
        property = part[2]
        gsub(/[ \t]/, "", property)
        if (property != "Default_Ignorable_Code_Point") next
        range = part[1]
        gsub(/[ \t]/, "", range)
        n = split(range, bound, /\.\./)
        mark(hex(bound[1]), hex(bound[n]), "escaped")
    }
    END {
        print "// Unicode " version ": UnicodeData.txt and DerivedCoreProperties.txt."
        print "constexpr CodePointRange kCodePoints[] = {"
        count = 0
        line = ""
        for (c = 0; c <= 1114111; c++) {
            if (!(c in kindOf)) continue
            first = c
            while ((c + 1) in kindOf && kindOf[c + 1] == kindOf[first]) c++
            entry = sprintf("%-28s", sprintf("{0x%05x, 0x%05x, %s},", first, c, kindOf[first]))
            line = line (count % 3 ? " " : "    ") entry
            if (++count % 3 == 0) { sub(/ +$/, "", line); print line; line = "" }
        }
        if (line != "") { sub(/ +$/, "", line); print line }
        print "};"
    }' "$dir/UnicodeData.txt" "$dir/DerivedCoreProperties.txt"
}

# The source with its table replaced by the one given on standard input.
with_table() {
    awk -v begin="$begin" -v end="$end" -v table="$1" '
    $0 == begin { print; while ((getline row < table) > 0) print row; skipping = 1; found++; next }
    $0 == end { skipping = 0; print; next }
    !skipping { print }
    END { if (found != 1 || skipping) exit 1 }' "$source"
}

made=$(mktemp "${TMPDIR:-/tmp}/unicode-table.XXXXXX")
trap 'rm -f "$made" "$made.cpp"' EXIT
table >"$made"
case $command in
print) cat "$made" ;;
write | check)
    with_table "$made" >"$made.cpp" ||
        { echo "unicode-table: $source lacks the marker lines of its table" >&2; exit 1; }
    # The line that names the version of the files is left out of the comparison: files of
    # another version that give the same ranges hold the table as well.
    unversioned() { grep -v '^// Unicode [0-9.]*: UnicodeData.txt and DerivedCoreProperties.txt.$' "$1"; }
    if [[ $command == write ]]; then
        cat "$made.cpp" >"$source"
    elif ! cmp -s <(unversioned "$made.cpp") <(unversioned "$source"); then
        # One range a line, so that a range more or less shows as itself.
        ranges() { grep -o '{0x[0-9a-f]*, 0x[0-9a-f]*, [a-z]*}' "$1"; }
        diff <(ranges "$source") <(ranges "$made.cpp") | grep '^[<>]' | head -n 20 >&2 || true
        echo "unicode-table: the table in $source is not the one the Unicode $version files in $dir" \
            "give; rerun tools/unicode-table.sh write" >&2
        exit 1
    else
        echo "unicode-table: $source holds the table of the Unicode $version files in $dir"
    fi
    ;;
esac
