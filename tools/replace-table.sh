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

# put_table COMMAND NAME SOURCE BEGIN END TABLE WANTED HELD [SHOW]: what the table scripts'
# commands do with the table made in the file TABLE. print: prints it. write: puts it between
# SOURCE's marker lines. check: fails unless SOURCE holds it there, the difference on standard
# error (by the function SHOW, given SOURCE and the source as it should be; else diff).
# NAME (the script's, tools/NAME.sh) begins each line said; WANTED ("the one ... gives") and
# HELD ("the table ... gives") say where the table comes from. The source as it should be is
# made in TABLE.source, which the caller removes with TABLE.
put_table() {
    local command=$1 name=$2 source=$3 begin=$4 end=$5 table=$6 wanted=$7 held=$8 show=${9:-}
    if [[ $command == print ]]; then
        cat "$table"
        return
    fi
    with_table "$source" "$begin" "$end" "$table" >"$table.source" ||
        { echo "$name: $source lacks the marker lines of its table" >&2; exit 1; }
    if [[ $command == write ]]; then
        cat "$table.source" >"$source"
    elif ! cmp -s "$table.source" "$source"; then
        if [[ -n $show ]]; then
            "$show" "$source" "$table.source" >&2 || true
        else
            diff "$source" "$table.source" >&2 || true
        fi
        echo "$name: the table in $source is not $wanted; rerun tools/$name.sh write" >&2
        exit 1
    else
        echo "$name: $source holds $held"
    fi
}
