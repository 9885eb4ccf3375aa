#!/bin/sh
# Reruns a shard of the e2e suite as the user nobody when the suite runs as root, so that
# every run proves both ways of making the sandbox: plain namespaces as root, and a user
# namespace for everybody else. The binaries are copied to a fresh directory that nobody can
# reach, wherever the build tree lives. Exit status 77 means skipped.
# Arguments: e2e test binary, tool, unsanitized tool, shard, shards, and optionally the
# terminal hang-up helper, the full standard error helper and the library that refuses
# allocations.
set -eu
suite=$1 tool=$2 plain=$3 shard=$4 shards=$5 hangup=${6:-} fullstderr=${7:-} refuse=${8:-}
. "$(dirname "$0")/machine.sh"

[ "$(id -u)" = 0 ] || skip "not root, so the suite itself already ran in a user namespace"
require_tool setpriv setpriv util-linux
require_tool unshare unshare util-linux
id nobody >/dev/null 2>&1 || {
    in_ci && fail "there is no user nobody: the unprivileged run is required under CI"
    skip "there is no user nobody"
}

dir=$(mktemp -d "${TMPDIR:-/tmp}/netinv-e2e.XXXXXX")
trap 'rm -rf "$dir"' EXIT
chmod 755 "$dir"
cp "$suite" "$dir/e2e_tests"
cp "$tool" "$dir/netinv"
cp "$plain" "$dir/netinv_plain"
chmod 755 "$dir/e2e_tests" "$dir/netinv" "$dir/netinv_plain"
if [ -n "$hangup" ]; then
    cp "$hangup" "$dir/terminal_hangup"
    chmod 755 "$dir/terminal_hangup"
fi
if [ -n "$fullstderr" ]; then
    cp "$fullstderr" "$dir/full_stderr"
    chmod 755 "$dir/full_stderr"
fi
if [ -n "$refuse" ]; then
    cp "$refuse" "$dir/refuse_allocations.so"
    chmod 755 "$dir/refuse_allocations.so"
fi

as_nobody() {
    # shellcheck disable=SC2154 # set by require_tool, through eval
    "$setpriv" --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@"
}

as_nobody test -x "$dir/e2e_tests" -a -x "$dir/netinv" -a -x "$dir/netinv_plain" || {
    in_ci && fail "nobody cannot execute binaries under $dir"
    skip "nobody cannot execute binaries under $dir"
}
# Whether an ordinary user may make a user namespace is the machine's choice; where it may
# not, only root can run the suite, and this rerun has nothing to prove. The machines CI runs
# on allow it, so there its lack fails.
# shellcheck disable=SC2154 # set by require_tool, through eval
if ! why=$(as_nobody "$unshare" --user --map-root-user --net true 2>&1); then
    in_ci && fail "nobody cannot make a user namespace here: $why"
    skip "nobody cannot make a user namespace here: $why"
fi

cd "$dir"
status=0
NETINV_E2E_BINARY="$dir/netinv" NETINV_E2E_PLAIN_BINARY="$dir/netinv_plain" \
    NETINV_E2E_TERMINAL_HANGUP=${hangup:+$dir/terminal_hangup} \
    NETINV_E2E_FULL_STDERR=${fullstderr:+$dir/full_stderr} \
    NETINV_E2E_REFUSE_ALLOCATIONS=${refuse:+$dir/refuse_allocations.so} \
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard as_nobody "$dir/e2e_tests" || status=$?
exit "$status"
