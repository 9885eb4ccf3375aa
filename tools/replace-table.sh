# shellcheck shell=bash
# Sourced by the scripts that make a generated table of a source file.
#
# with_table SOURCE BEGIN END TABLE: SOURCE on standard output with the lines between its
# marker lines BEGIN and END replaced by the file TABLE; fails unless each marker is there once.
with_table() {
    awk -v begin="$2" -v end="$3" -v table="$4" '
    $0 == begin { print; while ((getline row < table) > 0) print row; skipping = 1; found++; next }
    $0 == end { skipping = 0; print; next }
    !skipping { print }
    END { if (found != 1 || skipping) exit 1 }' "$1"
}
