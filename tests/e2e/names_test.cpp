// Names the kernel and the namespace directory hand over are printed with their control
// bytes escaped, so that no interface or namespace name can drive the operator's terminal.

#include "sandbox.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ControlBytesInNames, AreEscapedInEveryLineThatShowsAName) {
    REQUIRE_SANDBOX();
    SandboxRun run;
    // Interface names may hold ESC, DEL and C1 bytes but no whitespace; a namespace name is
    // any file name, a newline included.
    run.setup = R"(
ns=$(printf 'n\033[7m\nx')
host=$(printf 'v\033[31m\177')
peer=$(printf 'p\302\233')
ip link set lo up
ip netns add "$ns"
ip link add "$host" address 02:00:00:00:00:01 type veth peer name "$peer" address 02:00:00:00:00:02 netns "$ns"
ip addr add 10.7.0.1/24 dev "$host"
ip link set "$host" up
ip -n "$ns" addr add 10.7.0.2/24 dev "$peer"
ip -n "$ns" link set "$peer" up
)";
    run.env = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    const SandboxResult result = runInSandbox(run);
    ASSERT_TRUE(result.ready);
    EXPECT_EQ(result.out, R"(lo   65536 UP
   127.0.0.1/8

v\x1b[31m\x7f  02:00:00:00:00:01 1500 UP
   10.7.0.1/24
   Veth interface
   Peer in namespace: n\x1b[7m\x0ax as p\xc2\x9b
      10.7.0.2/24
   Interfaces in namespace: n\x1b[7m\x0ax
     lo DOWN
     p\xc2\x9b UP
        10.7.0.2/24
   Routes in namespace: n\x1b[7m\x0ax
     10.7.0.0/24  dev p\xc2\x9b

Routes in main namespace:
  10.7.0.0/24  dev v\x1b[31m\x7f

)") << describe(result);
    EXPECT_EQ(result.exitStatus, 0) << describe(result);
    EXPECT_EQ(result.err, "");
}

} // namespace
