#!/usr/bin/env bash
# The Debian packages the tree needs, in one table, and the probe that tells whether each is
# there. The README's `apt-get install` line is this table; `.ci/run` compares the two.
#
#   tools/prerequisites.sh need GROUP...      fail with one line naming what is missing
#   tools/prerequisites.sh want GROUP...      the same under CI; elsewhere one line of notice
#   tools/prerequisites.sh missing GROUP...   the missing packages, one per line
#   tools/prerequisites.sh packages GROUP...  every package of the groups, one per line
#   tools/prerequisites.sh listed FILE        fail unless FILE's install line lists them all
#
# Groups: build (compiler, CMake, Ninja), suite (GoogleTest and GMock), test (the tools the
# e2e cases run), package (packaging/check-package.sh), fuzz (fuzz/run.sh), lint (`make lint`),
# unicode (the data files that `make lint` checks the table of printed names against); `all` is
# all.
set -euo pipefail

# group package probe: a command found on PATH, a header the C++ compiler finds, the
# libFuzzer runtime that clang names for this machine, or a file that the package installs.
table="build   cmake              command:cmake
build   ninja-build        command:ninja
build   make               command:make
build   g++                command:g++
suite   libgtest-dev       header:gtest/gtest.h
suite   libgmock-dev       header:gmock/gmock.h
test    iproute2           command:ip
test    strace             command:strace
test    util-linux         command:setpriv
test    libcap2-bin        command:capsh
test    valgrind           command:valgrind
package git                command:git
package dpkg-dev           command:dpkg-shlibdeps
package man-db             command:man
package groff-base         command:groff
package util-linux         command:unshare
package iproute2           command:ip
package lintian            command:lintian
package devscripts         command:hardening-check
fuzz    clang-19           command:clang++-19
fuzz    libclang-rt-19-dev fuzzer-runtime:clang++-19
lint    clang-tidy-19      command:clang-tidy-19
lint    shellcheck         command:shellcheck
unicode unicode-data       file:/usr/share/unicode/DerivedCoreProperties.txt"

# The driver prints the link line it would run, which names the runtime archive with this
# machine's architecture in it; the archive must exist.
fuzzer_runtime() {
    local compiler=$1 archive
    command -v "$compiler" >/dev/null || return 1
    archive=$("$compiler" -fsanitize=fuzzer -### -x c++ /dev/null -o /dev/null 2>&1 |
        grep -o '[^" ]*libclang_rt\.fuzzer[^" ]*\.a' | head -n 1) || return 1
    [[ -f $archive ]]
}

present() {
    local probe=$1
    case $probe in
    command:*) command -v "${probe#command:}" >/dev/null ;;
    header:*)
        command -v g++ >/dev/null &&
            printf '#include <%s>\n' "${probe#header:}" | g++ -E -x c++ - -o /dev/null 2>/dev/null
        ;;
    fuzzer-runtime:*) fuzzer_runtime "${probe#fuzzer-runtime:}" ;;
    file:*) [[ -r ${probe#file:} ]] ;;
    *) echo "prerequisites: unknown probe $probe" >&2; exit 2 ;;
    esac
}

rows() { # the table's rows of the given groups
    local groups=" $* "
    [[ $groups == " all " ]] && groups=" build suite test package fuzz lint unicode "
    local group package probe
    while read -r group package probe; do
        if [[ $groups == *" $group "* ]]; then echo "$package $probe"; fi
    done <<<"$table"
}

packages() { rows "$@" | awk '!seen[$1]++ { print $1 }'; }

missing() {
    local package probe
    rows "$@" | while read -r package probe; do
        present "$probe" || echo "$package"
    done | awk '!seen[$1]++'
}

report_missing() { # prints the one line; status 1 when something is missing
    local what=$1
    shift
    local absent
    absent=$(missing "$@" | xargs)
    [[ -z $absent ]] && return 0
    echo "prerequisites: $what: missing Debian package(s): $absent (sudo apt-get install $absent)" >&2
    return 1
}

command=${1:-}
shift || true
case $command in
need) report_missing "needed to $(tr ' ' '/' <<<"$*")" "$@" ;;
want)
    if [[ -n ${CI:-} ]]; then
        report_missing "required under CI" "$@"
    else
        report_missing "the cases that use them will be skipped" "$@" || true
    fi
    ;;
missing) missing "$@" ;;
packages) packages "$@" ;;
listed)
    file=${1:?which file}
    line=$(grep -m1 -E '^(sudo )?apt-get install ' "$file" || true)
    [[ -n $line ]] || { echo "prerequisites: $file has no apt-get install line" >&2; exit 1; }
    listed=$(sed -E 's/^(sudo )?apt-get install //' <<<"$line" | tr ' ' '\n' | grep -v '^-' | sort)
    wanted=$(packages all | sort)
    [[ $listed == "$wanted" ]] || {
        echo "prerequisites: $file's install line lacks [$(comm -23 <(echo "$wanted") <(echo "$listed") | xargs)]" \
            "and has more [$(comm -13 <(echo "$wanted") <(echo "$listed") | xargs)] than the table" >&2
        exit 1
    }
    ;;
*)
    sed -n '2,15s/^# \{0,1\}//p' "$0" >&2
    exit 2
    ;;
esac
