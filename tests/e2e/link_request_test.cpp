// The link dump and every device lookup ask the kernel to leave out the statistics, which no
// line shows: IFLA_EXT_MASK holds RTEXT_FILTER_VF and RTEXT_FILTER_SKIP_STATS (0x9). Read from
// strace's record of the real requests, at home and in a named namespace.
#include "blue_topology.hpp"
#include "sandbox.hpp"
#include "strace_calls.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int kGetLink = 0x12;
constexpr int kDump = 0x301; // NLM_F_REQUEST | NLM_F_DUMP
constexpr int kAck = 0x5;    // NLM_F_REQUEST | NLM_F_ACK: a lookup by index

// Where strace decodes the request (it can read the socket) and where it writes its bytes
// (inside another namespace): the last attribute, nla_len 8, IFLA_EXT_MASK (0x1d), 0x9.
bool asksWithoutStatistics(const std::string& line) {
    return line.find("[{nla_len=8, nla_type=0x1d}, 0x9]]") != std::string::npos ||
           line.find("\\x08\\x00\\x1d\\x00\\x09\\x00\\x00\\x00\"") != std::string::npos;
}

class LinkRequests : public SandboxTest {
protected:
    LinkRequests() : SandboxTest(kTracedByStrace) {}
};

TEST_F(LinkRequests, TheDumpAndEveryLookupAskWithoutStatistics) {
    REQUIRE_TOOL(strace, "strace");
    SandboxRun run;
    run.setup = std::string(kBlueTopology) + kBlueRoute;
    run.leakCheck = false;
    run.wrapper = {strace, "-f",          "-X", "raw",
                   "-o",   "/dev/stderr", "-e", "trace=socket,sendto,setns"};
    const SandboxResult result = runInSandbox(run);
    ASSERT_TRUE(result.ready);
    EXPECT_EQ(result.out, kBlueHead + kBlueFound +
                              "\n"
                              "Routes in main namespace:\n"
                              "  10.9.0.0/16 via 10.200.1.2 dev veth0\n"
                              "  10.200.1.0/24  dev veth0\n"
                              "\n")
        << describe(result);
    EXPECT_EQ(result.exitStatus, 0) << describe(result);

    // The dump and the lookups, at home and in blue, by flags and place.
    int dumps[2] = {0, 0};
    int lookups[2] = {0, 0};
    for (const TracedCall& call : parseTrace(result.err)) {
        if (call.name != "sendto" || call.queryType != kGetLink) continue;
        EXPECT_TRUE(asksWithoutStatistics(call.line)) << call.line;
        if (call.queryFlags == kDump) ++dumps[call.insideNamed ? 1 : 0];
        if (call.queryFlags == kAck) ++lookups[call.insideNamed ? 1 : 0];
    }
    // One dump each; a lookup for each main route, and for blue's one route.
    EXPECT_EQ(dumps[0], 1) << result.err;
    EXPECT_EQ(dumps[1], 1) << result.err;
    EXPECT_EQ(lookups[0], 2) << result.err;
    EXPECT_EQ(lookups[1], 1) << result.err;
}

} // namespace
