// A namespace entry that links to a pseudo-terminal, with the tool started in a session of
// its own and no controlling terminal, as a service manager starts it: the terminal must not
// become the tool's, and its hangup in the middle of the run must not end the report.
#include "sandbox.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string terminalHangup() {
    return suiteBinary(kTerminalHangup);
}

// a-tty, which the helper makes, sorts before b-peer, the namespace of veth0's peer. The
// 250 routes make the report far longer than the helper's pipe of one page, so the hangup
// comes while the tool still has the main routes to print.
const std::string kTopology = "set -e\n"
                              "mkdir -p /run/netns\n"
                              "ip link add veth0 index 2 address 02:00:00:00:00:01 type veth"
                              " peer name veth1 index 3\n"
                              "ip netns add b-peer\n"
                              "ip link set veth1 netns b-peer\n"
                              "ip link add rt0 index 4 address 02:00:00:00:00:04 type bridge\n"
                              "ip link set rt0 up\n"
                              "i=1\n"
                              "while [ $i -le 250 ]; do\n"
                              "  echo \"route add 172.16.0.$i/32 dev rt0\"\n"
                              "  i=$((i + 1))\n"
                              "done | ip -batch -\n";

std::string expectedReport() {
    std::string report = "lo   65536 DOWN\n"
                         "\n"
                         "veth0  02:00:00:00:00:01 1500 DOWN\n"
                         "   Veth interface\n"
                         "   Peer in namespace: b-peer as veth1\n"
                         "   Interfaces in namespace: b-peer\n"
                         "     lo DOWN\n"
                         "     veth1 DOWN\n"
                         "\n"
                         "rt0  02:00:00:00:00:04 1500 UP\n"
                         "\n"
                         "Routes in main namespace:\n";
    for (int i = 1; i <= 250; ++i)
        report += "  172.16.0." + std::to_string(i) + "/32  dev rt0\n";
    return report + "\n";
}

class TerminalEntry : public SandboxTest {};

TEST_F(TerminalEntry, StaysNoControllingTerminalAndItsHangupLeavesTheReportWhole) {
    SandboxRun run;
    run.setup = kTopology;
    run.wrapper = {terminalHangup(), "/run/netns/a-tty"};
    run.timeoutSeconds = 60;
    const SandboxResult result = runInSandbox(run);
    ASSERT_TRUE(result.ready) << describe(result);
    EXPECT_EQ(result.out, expectedReport()) << describe(result);
    EXPECT_EQ(result.err, "tty_nr 0\n"
                          "running at hangup\n"
                          "exit status 0\n")
        << describe(result);
    EXPECT_EQ(result.exitStatus, 0) << describe(result);
}

} // namespace
