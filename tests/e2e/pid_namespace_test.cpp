// The tool as pid 1 of a pid namespace of its own that has no /proc of its own: the /proc it
// sees counts processes in the pid namespace around it, where pid 1 is another process. The
// starting namespace must still be the tool's own, and every visit must come back to it.
#include "blue_topology.hpp"
#include "sandbox.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

const std::string kTopology = std::string(kBlueTopology) + kBlueRoute;

class PidNamespace : public SandboxTest {};

TEST_F(PidNamespace, AsItsFirstProcessWithoutAProcOfItsOwnTheToolReportsItsOwnNamespace) {
    REQUIRE_TOOL(unshare, "unshare");
    SandboxRun run;
    run.setup = kTopology;
    // The forked child is pid 1 of the new pid namespace; /proc stays the sandbox's.
    run.wrapper = {unshare, "--pid", "--fork"};
    const SandboxResult result = runInSandbox(run);
    ASSERT_TRUE(result.ready);
    expectRun(result,
              kBlueHead + kBlueFound +
                  "\n"
                  "Routes in main namespace:\n"
                  "  10.9.0.0/16 via 10.200.1.2 dev veth0\n"
                  "  10.200.1.0/24  dev veth0\n"
                  "\n",
              0);
}

} // namespace

// Over /proc, a proc of a pid namespace the tool is not in (its only process has ended):
// no entry there names the tool's thread, so the open fails and the report stops with its
// first line. The build without sanitizers, whose runtime needs a /proc/self.
TEST_F(PidNamespace, UnderAProcOfAnotherPidNamespaceNoOtherNamespaceIsTaken) {
    REQUIRE_TOOL(unshare, "unshare");
    SandboxRun run;
    run.setup = kTopology + "'" + unshare +
                "' --pid --fork mount -t proc proc /proc\n"
                "[ ! -e /proc/1 ]\n";
    run.binary = netinvPlainBinary();
    const SandboxResult result = runInSandbox(run);
    ASSERT_TRUE(result.ready);
    expectRun(result, "Error getting current namespace: no such file or directory\n", 1);
}
