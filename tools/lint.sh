#!/usr/bin/env bash
# `make lint`: shellcheck -S warning over every shell script of the tree, the direction of
# every include of the product sources, then clang-tidy-19 with the tree's .clang-tidy over
# every product source (main.cpp, kernel/, report/, term/), from the compile commands of a
# release tree configured in build/lint, then tools/unicode-table.sh check: the table of
# printed names must be the one the Unicode data files give, and tools/base-color-table.sh
# check: the table of base colours must be the one its program gives. Any finding fails the
# run, and every finding is printed. Without the Unicode data files (unicode-data) that check
# is skipped with one line saying so, and fails under CI.
#
#   tools/lint.sh            all five
#   tools/lint.sh shell      shellcheck only
#   tools/lint.sh includes   the include direction only
#   tools/lint.sh tidy       clang-tidy only
#   tools/lint.sh unicode    the table of printed names only
#   tools/lint.sh colors     the table of base colours only
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."

what=${1:-all}
build=build/lint
jobs=${JOBS:-$(nproc)}
failed=0

# The files of the tree: what git tracks or would track, else every file outside build/.
tree_files() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard
    else
        find . -path ./build -prune -o -path ./.git -prune -o -type f -printf '%P\0'
    fi
}

# A shell script: named *.sh, started by a shebang naming sh, bash or dash (.ci/run has no
# suffix), or declaring its shell to shellcheck (a file that is only sourced has no shebang).
shell_scripts() {
    local file first
    while IFS= read -r -d '' file; do
        [[ -f $file ]] || continue # deleted, not yet committed
        if [[ $file == *.sh ]]; then
            echo "$file"
            continue
        fi
        IFS= read -r first <"$file" || true
        if [[ $first =~ ^#!.*(/|[[:space:]])(ba|da)?sh([[:space:]]|$) ]] ||
            grep -q '^# shellcheck shell=' "$file"; then
            echo "$file"
        fi
    done < <(tree_files)
}

lint_shell() {
    bash tools/prerequisites.sh need lint || return 1
    local scripts
    mapfile -t scripts < <(shell_scripts)
    ((${#scripts[@]})) || { echo "lint: no shell scripts found" >&2; return 1; }
    echo "lint: shellcheck -S warning over ${#scripts[@]} scripts"
    shellcheck -S warning "${scripts[@]}" || { echo "lint: shellcheck has findings" >&2; return 1; }
}

# The layer of a product file, for the include check; nothing for a file outside them.
layer_of() {
    case $1 in
    main.cpp) echo main ;;
    report/*) echo report ;;
    term/*) echo term ;;
    kernel/queries/*) echo queries ;;
    kernel/namespaces/*) echo namespaces ;;
    kernel/netlink/*) echo netlink ;;
    kernel/*/*) ;;
    kernel/*) echo kernel ;;
    esac
}

# What each layer may include besides itself: only layers below it. main runs the report;
# the report asks kernel/ and renders with term/; a query may be about a namespace handle
# (the namespace-id query), so namespaces lies below queries; both speak the wire of
# netlink/, and everything in kernel/ shares the headers directly in it. term/ builds
# strings from styles and needs none of them.
declare -A below=(
    [main]="report term queries namespaces netlink kernel"
    [report]="term queries namespaces netlink kernel"
    [term]=""
    [queries]="namespaces netlink kernel"
    [namespaces]="netlink kernel"
    [netlink]="kernel"
    [kernel]=""
)

# Whether layer $1 may include layer $2: its own, or one below it.
may_include() {
    [[ $2 == "$1" || " ${below[$1]} " == *" $2 "* ]]
}

# Every quoted include of a product file must name a product file of its own layer or of
# one below it; an include that reaches up, or names no such file, is a finding.
lint_includes() {
    local file line target from to status=0 count=0
    # The rule itself, on one include each way, so that a rule that lets everything pass
    # fails here rather than finding nothing in the tree.
    if ! may_include report term || may_include term report || may_include netlink queries; then
        echo "lint: the include rule no longer tells down from up" >&2
        return 1
    fi
    while IFS= read -r -d '' file; do
        [[ -f $file && $file == *.[ch]pp ]] || continue
        from=$(layer_of "$file")
        [[ -n $from ]] || continue
        count=$((count + 1))
        while IFS= read -r line; do
            target=${line#*\"}
            target=${target%%\"*}
            to=$(layer_of "$target")
            if [[ -z $to || ! -f $target ]]; then
                echo "$file: includes \"$target\", which is no product file" >&2
                status=1
            elif ! may_include "$from" "$to"; then
                echo "$file: includes \"$target\": $from may not include $to" >&2
                status=1
            fi
        done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
    done < <(tree_files)
    ((count)) || { echo "lint: no product sources found" >&2; return 1; }
    ((status == 0)) || { echo "lint: includes reach up a layer" >&2; return 1; }
    echo "lint: include direction of $count product files"
}

# Every .cpp of the product directories must be in the compile commands, so that a source
# the build does not know of is a failure here and not a file left unchecked.
lint_tidy() {
    bash tools/prerequisites.sh need build lint || return 1
    mkdir -p "$(dirname "$build")"
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DNETINV_WERROR=ON >"$build.log" 2>&1 ||
        { cat "$build.log" >&2; echo "lint: configuring $build failed" >&2; return 1; }
    local sources=() file
    while IFS= read -r -d '' file; do
        [[ -f $file ]] || continue
        case $file in
        main.cpp | kernel/*.cpp | report/*.cpp | term/*.cpp) sources+=("$file") ;;
        esac
    done < <(tree_files)
    ((${#sources[@]})) || { echo "lint: no product sources found" >&2; return 1; }
    for file in "${sources[@]}"; do
        grep -qF "\"file\": \"$PWD/$file\"" "$build/compile_commands.json" ||
            { echo "lint: $file is not in $build/compile_commands.json (not built?)" >&2; return 1; }
    done

    echo "lint: clang-tidy-19 over ${#sources[@]} sources, $jobs at a time"
    local logs status=0
    logs=$(mktemp -d "${TMPDIR:-/tmp}/netinv-lint.XXXXXX")
    # Each source's findings go to a file of their own, so that parallel runs do not
    # interleave; they are printed in the order of the sources.
    printf '%s\0' "${sources[@]}" | xargs -0 -n 1 -P "$jobs" bash "$self" --tidy-one "$logs"
    for file in "${sources[@]}"; do
        local log=$logs/${file//\//_}
        if [[ ! -f $log.status ]]; then
            echo "lint: clang-tidy did not run on $file" >&2
            status=1
        elif [[ $(cat "$log.status") != 0 || -s $log ]]; then
            cat "$log"
            echo "lint: clang-tidy has findings in $file (status $(cat "$log.status"))" >&2
            status=1
        fi
    done
    rm -rf "$logs"
    return "$status"
}

lint_unicode() {
    if [[ -n $(bash tools/prerequisites.sh missing unicode) ]]; then
        bash tools/prerequisites.sh want unicode || return 1
        echo "lint: SKIPPED the check of the table of printed names against the Unicode data files"
        return 0
    fi
    bash tools/unicode-table.sh check || { echo "lint: the table of printed names is stale" >&2; return 1; }
}

lint_colors() {
    bash tools/prerequisites.sh need build || return 1
    bash tools/base-color-table.sh check || { echo "lint: the table of base colours is stale" >&2; return 1; }
}

# One source, run by xargs: clang-tidy's output and its status, in the log directory.
if [[ $what == --tidy-one ]]; then
    logs=$2 file=$3
    log=$logs/${file//\//_}
    set +e
    clang-tidy-19 --quiet --config-file=.clang-tidy -p "$build" "$file" >"$log.all" 2>&1
    echo $? >"$log.status"
    # clang counts the warnings it kept to itself (system headers, disabled checks) even
    # when quiet; that count is no finding.
    grep -Ev '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$log.all" >"$log"
    exit 0
fi

case $what in
all | shell | includes | tidy | unicode | colors) ;;
*)
    sed -n '2,16s/^# \{0,1\}//p' "$self" >&2
    exit 2
    ;;
esac
if [[ $what == all || $what == shell ]]; then lint_shell || failed=1; fi
if [[ $what == all || $what == includes ]]; then lint_includes || failed=1; fi
if [[ $what == all || $what == tidy ]]; then lint_tidy || failed=1; fi
if [[ $what == all || $what == unicode ]]; then lint_unicode || failed=1; fi
if [[ $what == all || $what == colors ]]; then lint_colors || failed=1; fi
((failed == 0)) || { echo "lint: FAIL" >&2; exit 1; }
echo "lint: ok"
