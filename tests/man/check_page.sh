#!/bin/sh
# The manual page as the build made it: dated by SOURCE_DATE_EPOCH or else the last commit,
# with the project's version, no placeholder left, no warning from groff, its sections in the
# order man-pages(7) gives, and SEE ALSO in section order. Exit status 77 means skipped.
# Arguments: the made page, the source tree, the project's version.
set -u
page=$1 source=$2 version=$3
. "$(dirname "$0")/../e2e/machine.sh"
require_tool groff groff groff-base

[ -f "$page" ] || fail "the build made no manual page at $page"
status=0
complain() {
    echo "$1" >&2
    status=1
}

epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source" log -1 --format=%ct 2>/dev/null)}
if [ -z "$epoch" ]; then
    in_ci && fail "no SOURCE_DATE_EPOCH and no git history to date the page by"
    skip "no SOURCE_DATE_EPOCH and no git history to date the page by"
fi
date=$(date -u -d "@$epoch" +%Y-%m-%d)
want=".TH NETINV 1 $date \"netinv $version\" \"User Commands\""
got=$(grep -m 1 '^\.TH ' "$page")
[ "$got" = "$want" ] || complain "the title line is [$got], not [$want]"
! grep -n '@[A-Z_]*@' "$page" >&2 || complain "the page keeps a placeholder"

# shellcheck disable=SC2154 # set by require_tool, through eval
warnings=$("$groff" -ww -z -man "$page" 2>&1)
[ -z "$warnings" ] || complain "groff warns: $warnings"

sections=$(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$page" | paste -sd '|')
order='NAME|SYNOPSIS|DESCRIPTION|EXIT STATUS|ENVIRONMENT|FILES|NOTES|EXAMPLES|SEE ALSO'
[ "$sections" = "$order" ] || complain "the sections are [$sections], not [$order]"

# SEE ALSO: one ".BR name (section)" per line, by section and then by name.
refs=$(sed -n '/^\.SH "\{0,1\}SEE ALSO/,/^\.SH/s/^\.BR \([^ ]*\) (\([0-9]\)).*/\2 \1/p' "$page" | sed 's/\\-/-/g')
[ -n "$refs" ] || complain "SEE ALSO names no page"
sorted=$(printf '%s\n' "$refs" | LC_ALL=C sort -k1,1n -k2,2)
[ "$refs" = "$sorted" ] || complain "SEE ALSO is not in section order: $(echo $refs)"
exit "$status"
