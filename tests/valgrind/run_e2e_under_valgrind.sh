#!/bin/sh
# Runs a shard of the e2e suite with the unsanitized tool under valgrind memcheck and fails
# when valgrind reports anything for any run. Without valgrind, or when no case of the shard
# ran the tool, the entry is skipped (exit 77), and fails under CI: a pass has to mean that
# valgrind watched the tool.
# Arguments: e2e test binary, unsanitized tool, log directory, shard, shards.
set -u
tests=$1 tool=$2 logs=$3 shard=$4 shards=$5
. "$(dirname "$0")/../e2e/machine.sh"
require_tool valgrind valgrind valgrind

rm -rf "$logs" && mkdir -p "$logs" || exit 1
require_tool mktemp mktemp coreutils
wrapper=$logs/netinv-under-valgrind
# Each run logs into a directory of its own: the tool is pid 1 of its pid namespace in some
# cases, so a name made of the pid alone would be taken by every such run. No gdb server,
# whose pipes would be named after the pid as well. The case's PATH may be empty, so mktemp
# is named by its path.
# shellcheck disable=SC2154 # valgrind and mktemp are set by require_tool, through eval
cat >"$wrapper" <<WRAPPER
#!/bin/sh
run=\$("$mktemp" -d "$logs/run.XXXXXX") || exit 125
exec "$valgrind" -q --vgdb=no --leak-check=full --error-exitcode=1 --log-file="\$run/memcheck.%p" "$tool" "\$@"
WRAPPER
chmod +x "$wrapper"

# A case valgrind cannot watch (it traces the tool with strace, depends on the descriptors or
# memory the tool starts with, or runs no tool at all) skips itself where
# NETINV_E2E_UNDER_VALGRIND is set, with its reason.
NETINV_E2E_BINARY=$wrapper NETINV_E2E_UNDER_VALGRIND=1 \
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard "$tests"
status=$?

runs=$(find "$logs" -name 'memcheck.*' | wc -l)
echo "valgrind: $runs runs of the tool"
reports=$(find "$logs" -name 'memcheck.*' -size +0c)
if [ -n "$reports" ]; then
  for report in $reports; do echo "--- $report"; cat "$report"; done
  exit 1
fi
[ "$status" = 0 ] || exit "$status"
if [ "$runs" = 0 ]; then
  in_ci && fail "valgrind watched no run of the tool: every case of shard $shard was skipped"
  skip "valgrind watched no run of the tool: every case of shard $shard was skipped"
fi
exit 0
