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
wrapper=$logs/netinv-under-valgrind
cat >"$wrapper" <<WRAPPER
#!/bin/sh
exec "$valgrind" -q --leak-check=full --error-exitcode=1 --log-file="$logs/memcheck.%p" "$tool" "\$@"
WRAPPER
chmod +x "$wrapper"

# Cases that trace the tool with strace would trace valgrind instead, and the cases about the
# descriptors the tool starts with (closed, redirected) would see the wrapper's; the
# out-of-memory case runs the unsanitized build itself under an address-space limit.
NETINV_E2E_BINARY=$wrapper GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard \
  "$tests" --gtest_filter='-*FaultInjection*:*VethTrace*:*Churn*:Descriptors*:Sandbox*:OutOfMemory*:Machine*:*Writes*:SlowReader*:StandardStreams*'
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
