#!/usr/bin/env bash
# The Debian packages the tree needs, in one table, and the probe that tells whether each is
# there. The README's `apt-get install` lines are this table, a line per purpose; `.ci/run`
# compares the two.
#
#   tools/prerequisites.sh install GROUP...   install what is missing, as root or where sudo
#                                             asks no password; elsewhere leave it to need/want
#   tools/prerequisites.sh need GROUP...      fail with one line naming what is missing
#   tools/prerequisites.sh want GROUP...      the same under CI; elsewhere one line of notice
#   tools/prerequisites.sh missing GROUP...   the missing packages, one per line
#   tools/prerequisites.sh packages GROUP...  every package of the groups, one per line
#   tools/prerequisites.sh listed FILE        fail unless each install line of FILE's
#                                             Prerequisites lists whole groups, and the lines
#                                             all the packages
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
test    locales            file:/usr/share/i18n/locales/de_DE
test    libc-l10n          file:/usr/share/locale/de/LC_MESSAGES/libc.mo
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

# Each install line of the file's Prerequisites section, its packages on one line, without the
# command and a comment (an install of the built package elsewhere in the file is no such line).
install_lines() {
    awk '/^## / { inside = ($0 == "## Prerequisites") } inside' "$1" |
        grep -E '^(sudo )?apt-get install ' | sed -E 's/#.*//; s/^(sudo )?apt-get install //' |
        tr -s ' ' | sed 's/^ //; s/ $//'
}

# Fails unless the line's packages are those of the groups whose packages it all holds.
whole_groups() {
    local line=" $1 " group held
    held=$(for group in build suite test package fuzz lint unicode; do
        packages "$group" | awk -v line="$line" 'index(line, " " $1 " ") == 0 { lacks = 1 }
            END { exit lacks }' && packages "$group"
    done | sort -u)
    [[ $(tr ' ' '\n' <<<"$1" | sort -u) == "$held" ]]
}

command=${1:-}
shift || true
case $command in
install)
    absent=$(missing "$@" | xargs)
    [[ -n $absent ]] || exit 0
    if [[ $(id -u) -eq 0 ]] || { command -v sudo >/dev/null && sudo -n true 2>/dev/null; }; then
        # shellcheck disable=SC2086 # one word per package
        bash "$(dirname "$0")/apt-install.sh" $absent ||
            echo "prerequisites: could not install $absent" >&2
    fi
    ;;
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
    lines=$(install_lines "$file")
    [[ -n $lines ]] || { echo "prerequisites: $file has no apt-get install line under ## Prerequisites" >&2; exit 1; }
    while read -r line; do
        whole_groups "$line" || {
            echo "prerequisites: $file's line [$line] is not the packages of whole groups of the table" >&2
            exit 1
        }
    done <<<"$lines"
    listed=$(tr ' ' '\n' <<<"$lines" | sort -u)
    wanted=$(packages all | sort)
    [[ $listed == "$wanted" ]] || {
        echo "prerequisites: $file's install lines lack [$(comm -23 <(echo "$wanted") <(echo "$listed") | xargs)]" \
            "and have more [$(comm -13 <(echo "$wanted") <(echo "$listed") | xargs)] than the table" >&2
        exit 1
    }
    ;;
*)
    sed -n '2,21s/^# \{0,1\}//p' "$0" >&2
    exit 2
    ;;
esac
