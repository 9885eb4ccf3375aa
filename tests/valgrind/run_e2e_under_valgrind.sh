#!/bin/sh
# Runs a shard of the e2e suite with the unsanitized tool under valgrind memcheck and fails
# when valgrind reports anything for any run.
# Arguments: e2e test binary, unsanitized tool, valgrind, log directory, shard, shards.
set -u
tests=$1 tool=$2 valgrind=$3 logs=$4 shard=$5 shards=$6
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
  "$tests" --gtest_filter='-*FaultInjection*:*VethTrace*:*Churn*:Descriptors*:Sandbox*:OutOfMemory*:*Writes*:SlowReader*:StandardStreams*'
status=$?

runs=$(find "$logs" -name 'memcheck.*' | wc -l)
echo "valgrind: $runs runs of the tool"
reports=$(find "$logs" -name 'memcheck.*' -size +0c)
if [ -n "$reports" ]; then
  for report in $reports; do echo "--- $report"; cat "$report"; done
  exit 1
fi
exit $status
