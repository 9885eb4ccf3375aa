#!/bin/sh
# Reruns the e2e suite as the user nobody when the suite runs as root, so that every run
# proves both ways of making the sandbox: plain namespaces as root, and a user namespace
# for everybody else. The binaries are copied to a fresh directory that nobody can reach,
# wherever the build tree lives. Exit status 77 means skipped.
set -eu
suite=$1
tool=$2
hangup=${3:-}

skip() {
    echo "skipped: $1"
    exit 77
}

fail() {
    echo "$1" >&2
    exit 1
}

[ "$(id -u)" = 0 ] || skip "not root, so the suite itself already ran in a user namespace"
command -v setpriv >/dev/null 2>&1 || {
    [ -n "${CI:-}" ] && fail "setpriv is missing: the unprivileged run is required under CI"
    skip "setpriv is missing"
}
id nobody >/dev/null 2>&1 || {
    [ -n "${CI:-}" ] && fail "there is no user nobody: the unprivileged run is required under CI"
    skip "there is no user nobody"
}

dir=$(mktemp -d "${TMPDIR:-/tmp}/netinv-e2e.XXXXXX")
trap 'rm -rf "$dir"' EXIT
chmod 755 "$dir"
cp "$suite" "$dir/e2e_tests"
cp "$tool" "$dir/netinv"
chmod 755 "$dir/e2e_tests" "$dir/netinv"
if [ -n "$hangup" ]; then
    cp "$hangup" "$dir/terminal_hangup"
    chmod 755 "$dir/terminal_hangup"
fi

as_nobody() {
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@"
}

as_nobody test -x "$dir/e2e_tests" -a -x "$dir/netinv" || {
    [ -n "${CI:-}" ] && fail "nobody cannot execute binaries under $dir"
    skip "nobody cannot execute binaries under $dir"
}

cd "$dir"
status=0
NETINV_E2E_BINARY="$dir/netinv" NETINV_E2E_TERMINAL_HANGUP=${hangup:+$dir/terminal_hangup} \
    as_nobody "$dir/e2e_tests" || status=$?
exit "$status"
