#!/usr/bin/env bash
# The table of term/base_color.cpp, between the two marker lines in that source: for each of the
# 256 palette entries, the nearest of the 16 base colours by HSLuv distance, the lowest index
# among equals. Made by tools/base-color-table.cpp, built here with the C++ compiler, which
# checks its sums against reference values before it prints.
#
#   tools/base-color-table.sh check   fail unless the source holds the table the program gives
#   tools/base-color-table.sh write   put that table into the source
#   tools/base-color-table.sh print   print it
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."

command=${1:-}
source=term/base_color.cpp
begin='// Begin of the table made by tools/base-color-table.sh; not to be edited by hand.'
end='// End of the table made by tools/base-color-table.sh.'

case $command in
check | write | print) ;;
*)
    sed -n '2,10s/^# \{0,1\}//p' "$self" >&2
    exit 2
    ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/base-color-table.XXXXXX")
trap 'rm -rf "$work"' EXIT
"${CXX:-c++}" -std=c++20 -O1 -Wall -Wextra -Wpedantic -Werror -o "$work/table" tools/base-color-table.cpp ||
    { echo "base-color-table: tools/base-color-table.cpp does not build" >&2; exit 1; }
"$work/table" >"$work/made" ||
    { echo "base-color-table: the program's sums are off; no table made" >&2; exit 1; }

# shellcheck source=tools/replace-table.sh
source tools/replace-table.sh

put_table "$command" base-color-table "$source" "$begin" "$end" "$work/made" \
    "the one tools/base-color-table.cpp gives" "the table tools/base-color-table.cpp gives"
