// A run across many namespaces and veths leaves only standard input, output and error open.
//
// strace records every call that makes or closes a descriptor; the account of that record
// at the process's exit is the set still open above 2.

#include "sandbox.hpp"
#include "strace_record.hpp"

#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

constexpr int kNamespaces = 20;

class Descriptors : public SandboxTest {
protected:
    Descriptors() : SandboxTest(kTracedByStrace) {}
};

TEST_F(Descriptors, OnlyTheStandardThreeAreOpenAtExitAfterTwentyNamespaces) {
    REQUIRE_TOOL(strace, "strace");
    SandboxRun run;
    // Twenty veths, each with its peer in its own namespace, and entries that are no
    // namespace at all, so that every way an entry is opened, entered, skipped and closed runs.
    run.setup = R"(
ip link set lo up
for i in $(seq -w 1 20); do
  ip netns add ns$i
  ip link add v$i type veth peer name p$i netns ns$i
  ip addr add 10.8.$i.1/24 dev v$i
  ip link set v$i up
  ip -n ns$i addr add 10.8.$i.2/24 dev p$i
  ip -n ns$i link set p$i up
done
touch /run/netns/file
mkdir /run/netns/directory
mkfifo /run/netns/pipe
ln -s /nowhere /run/netns/dangling
)";
    run.leakCheck = false;
    run.wrapper = straceWrapper(strace, kDescriptorCalls);
    // Twenty namespaces' queries under strace, each waiting on the kernel's network lock: at a
    // load of 55 on 15 cores, with other suites tearing namespaces down, five took 60 s.
    run.timeoutSeconds = 4 * kRunSeconds;
    const SandboxResult result = runInSandbox(run);
    ASSERT_TRUE(result.ready);
    EXPECT_EQ(result.exitStatus, 0) << describe(result);
    for (int i = 1; i <= kNamespaces; ++i) {
        char peerLine[64];
        std::snprintf(peerLine, sizeof peerLine, "   Peer in namespace: ns%02d as p%02d\n", i, i);
        EXPECT_NE(result.out.find(peerLine), std::string::npos) << peerLine;
    }

    const DescriptorAccount account = accountDescriptors(result.err);
    EXPECT_TRUE(account.exited) << "the record does not reach the exit";
    // Every query's socket and every namespace handle went through the record.
    EXPECT_GT(account.created, 20 * kNamespaces);
    EXPECT_EQ(account.openAtExit, std::set<int>{});
}

} // namespace
