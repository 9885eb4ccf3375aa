// The address query asks the kernel for one link's addresses: the request names the link in
// ifa_index on a socket with strict checking, and the kernel's replies say that it filtered
// them. Read from strace's record of the real exchanges.
#include "blue_topology.hpp"
#include "sandbox.hpp"
#include "strace_calls.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr int kGetAddress = 0x16;

// The calls of the address queries in a traced run.
std::vector<TracedCall> addressCalls(const std::string& record, const std::string& name) {
    std::vector<TracedCall> calls;
    for (const TracedCall& call : parseTrace(record))
        if (call.queryType == kGetAddress && call.name == name) calls.push_back(call);
    return calls;
}

// The ifa_index of an address request's line: strace decodes the body where it can read the
// socket (ifa_index=7), and writes it as bytes where it cannot, inside another namespace
// ("\x02\x00\x00\x00\x07\x00\x00\x00").
std::string requestedIndex(const TracedCall& sendto) {
    const std::string& line = sendto.line;
    if (const auto at = line.find("ifa_index="); at != std::string::npos) {
        const auto start = at + 10;
        return line.substr(start, line.find_first_not_of("0123456789", start) - start);
    }
    const auto at = line.find("}, \"\\x02\\x");
    if (at == std::string::npos || line.size() < at + 4 + 32) return "?";
    unsigned long index = 0;
    for (int i = 7; i >= 4; --i)
        index = index * 256 + std::stoul(line.substr(at + 4 + 4 * i + 2, 2), nullptr, 16);
    return std::to_string(index);
}

// The lengths of the datagrams with address records that answered `ask`, in order.
std::vector<std::size_t> recordDatagrams(const std::string& record, const TracedCall& ask) {
    std::vector<std::size_t> lengths;
    for (const TracedCall& reply : addressCalls(record, "recvfrom"))
        if (reply.querySequence == ask.querySequence &&
            reply.line.find("nlmsg_type=0x14, nlmsg_flags=0x22,") != std::string::npos)
            lengths.push_back(std::stoul(reply.line.substr(reply.line.rfind("= ") + 2)));
    return lengths;
}

class AddressFilter : public SandboxTest {
protected:
    AddressFilter() : SandboxTest(kTracedByStrace) {}
};

SandboxRun tracedRun(const std::string& strace, const std::string& setup,
                     std::vector<std::string> injections = {}) {
    SandboxRun run;
    run.setup = setup;
    run.leakCheck = false;
    run.wrapper = {
        strace, "-f",          "-X", "raw",
        "-o",   "/dev/stderr", "-e", "trace=socket,bind,setsockopt,sendto,recvfrom,setns"};
    for (const std::string& injection : injections)
        run.wrapper.insert(run.wrapper.end(), {"-e", injection});
    return run;
}

const std::string kBlueReport = kBlueHead + kBlueFound +
                                "\n"
                                "Routes in main namespace:\n"
                                "  10.200.1.0/24  dev veth0\n"
                                "\n";

// A traced run of the blue topology, and the setsockopt and sendto of its address queries.
struct BlueQueries {
    SandboxResult result;
    std::vector<TracedCall> options;
    std::vector<TracedCall> requests;
};

// The blue topology traced with `injections`: the whole report with status 0, from five
// address queries, each on a socket of its own.
void traceBlueQueries(const std::string& strace, std::vector<std::string> injections,
                      BlueQueries& blue) {
    blue.result = runInSandbox(tracedRun(strace, kBlueTopology, std::move(injections)));
    const SandboxResult& result = blue.result;
    ASSERT_TRUE(result.ready);
    EXPECT_EQ(result.out, kBlueReport) << describe(result);
    EXPECT_EQ(result.exitStatus, 0) << describe(result);

    blue.options = addressCalls(result.err, "setsockopt");
    blue.requests = addressCalls(result.err, "sendto");
    // lo and veth0 at home; the peer veth1, then lo and veth1 again, in blue.
    ASSERT_EQ(blue.requests.size(), 5u) << result.err;
    ASSERT_EQ(blue.options.size(), blue.requests.size()) << result.err;
}

// Every address query, at home and in blue, names its link and is answered for it alone.
TEST_F(AddressFilter, EveryAddressQueryNamesItsLinkAndTheKernelFiltersTheReply) {
    REQUIRE_TOOL(strace, "strace");
    BlueQueries blue;
    ASSERT_NO_FATAL_FAILURE(traceBlueQueries(strace, {}, blue));
    const auto& [result, options, requests] = blue;
    for (const TracedCall& option : options)
        EXPECT_THAT(option.line, HasSubstr(", 0x10e, 0xc, [1], 4) = 0"));
    std::vector<std::string> indices;
    std::vector<bool> inside;
    for (const TracedCall& request : requests) {
        indices.push_back(requestedIndex(request));
        inside.push_back(request.insideNamed);
    }
    // The order of the blocks: lo 1, veth0; in blue the peer, lo 1, the peer again.
    ASSERT_EQ(indices.size(), 5u);
    EXPECT_EQ(indices[0], "1");
    EXPECT_NE(indices[1], "0");
    EXPECT_NE(indices[2], "0");
    EXPECT_EQ(indices[3], "1");
    EXPECT_EQ(indices[4], indices[2]);
    EXPECT_EQ(inside, (std::vector<bool>{false, false, true, true, true}));

    // Each query's replies carry NLM_F_DUMP_FILTERED beside NLM_F_MULTI (0x22), its last the
    // done message.
    int filtered = 0;
    for (const TracedCall& reply : addressCalls(result.err, "recvfrom")) {
        EXPECT_THAT(reply.line, HasSubstr("nlmsg_flags=0x22,")) << reply.line;
        filtered += reply.line.find("nlmsg_type=0x3,") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(filtered, 5) << result.err;
}

// $0 the tool, $1 strace. The third request of the run is the address query of gone, the
// link after lo: strace fails that sendto with EINTR before it reaches the kernel and stops
// the tool; the link is deleted while it waits, and the send it tries again asks for a link
// that no longer exists.
constexpr const char* kDeleteWhileStoppedScript = R"sh(
tool=$0; strace=$1
"$strace" -f -X raw -o /run/trace -e trace=socket,bind,setsockopt,sendto,recvfrom \
    -e inject=sendto:error=EINTR:signal=SIGSTOP:when=3 "$tool" >/run/out &
tracer=$!
# A traced tool shows as stopped at every system call; only the record tells this stop.
for _ in $(seq 1 600); do
  grep -q -- "--- stopped by SIGSTOP ---" /run/trace 2>/dev/null && break
  sleep 0.05
done
grep -q -- "--- stopped by SIGSTOP ---" /run/trace || { echo "the tool never stopped" >&2; kill $tracer; exit 99; }
child=$(grep -- "--- stopped by SIGSTOP ---" /run/trace | cut -d' ' -f1)
ip link del gone
kill -CONT "$child"
wait $tracer
status=$?
cat /run/out
cat /run/trace >&2
exit $status
)sh";

TEST_F(AddressFilter, LinkDeletedBeforeItsAddressQueryHasNoAddressLines) {
    REQUIRE_TOOL(strace, "strace");
    SandboxRun run;
    run.setup = "set -e\n"
                "ip link add gone index 7 address 02:00:00:00:00:07 type bridge\n"
                "ip addr add 10.7.0.1/24 dev gone\n"
                "ip link add kept index 8 address 02:00:00:00:00:08 type bridge\n"
                "ip addr add 10.8.0.1/24 dev kept\n";
    run.leakCheck = false;
    run.binary = "/bin/sh";
    run.args = {"-c", kDeleteWhileStoppedScript, netinvBinary(), strace};
    const SandboxResult result = runInSandbox(run);
    ASSERT_TRUE(result.ready);
    EXPECT_EQ(result.out, "lo   65536 DOWN\n"
                          "\n"
                          "gone  02:00:00:00:00:07 1500 DOWN\n"
                          "\n"
                          "kept  02:00:00:00:00:08 1500 DOWN\n"
                          "   10.8.0.1/24\n"
                          "\n"
                          "Routes in main namespace:\n"
                          "\n")
        << describe(result);
    EXPECT_EQ(result.exitStatus, 0) << describe(result);

    // The stop hit gone's query: its send refused once, then made, for index 7 on a strict
    // socket; the kernel answered that the link is gone (ENODEV in a filtered done message).
    const std::vector<TracedCall> requests = addressCalls(result.err, "sendto");
    ASSERT_GE(requests.size(), 3u) << result.err;
    EXPECT_EQ(requestedIndex(requests[1]), "7");
    EXPECT_THAT(requests[1].line, HasSubstr("= -1 EINTR (Interrupted system call) (INJECTED)"));
    EXPECT_EQ(requestedIndex(requests[2]), "7");
    EXPECT_THAT(requests[2].line, HasSubstr(") = 24"));
    bool gone = false;
    for (const TracedCall& reply : addressCalls(result.err, "recvfrom"))
        if (reply.querySequence == requests[2].querySequence)
            gone = reply.line.find("nlmsg_type=0x3, nlmsg_flags=0x22,") != std::string::npos &&
                   reply.line.find("}, -19]") != std::string::npos;
    EXPECT_TRUE(gone) << result.err;
    int strict = 0;
    for (const TracedCall& option : addressCalls(result.err, "setsockopt"))
        strict += option.querySequence == requests[2].querySequence &&
                  option.line.find("[1], 4) = 0") != std::string::npos;
    EXPECT_EQ(strict, 1) << result.err;
}

// A socket that refuses strict checking gets the request with ifa_index 0, and the whole
// dump that follows is filtered by the tool: the same report, with nothing said.
TEST_F(AddressFilter, RefusedStrictCheckingGivesTheWholeReport) {
    REQUIRE_TOOL(strace, "strace");
    BlueQueries blue;
    ASSERT_NO_FATAL_FAILURE(
        traceBlueQueries(strace, {"inject=setsockopt:error=ENOPROTOOPT"}, blue));
    const auto& [result, options, requests] = blue;
    for (const TracedCall& option : options)
        EXPECT_THAT(option.line, HasSubstr("= -1 ENOPROTOOPT (Protocol not available) (INJECTED)"));
    for (const TracedCall& request : requests)
        EXPECT_EQ(requestedIndex(request), "0") << request.line;
    for (const TracedCall& reply : addressCalls(result.err, "recvfrom"))
        EXPECT_THAT(reply.line, Not(HasSubstr("nlmsg_flags=0x22,"))) << reply.line;
}

// The report of lo, as `lines` show it, and the bridge `many` (index 7) holding 10.9.0.1/32
// to 10.9.0.150/32.
std::string manyReport(const std::string& lines) {
    std::string report = lines + "\n" + "many  02:00:00:00:00:07 1500 DOWN\n";
    for (int i = 1; i <= 150; ++i)
        report += "   10.9.0." + std::to_string(i) + "/32\n";
    return report + "\n" + "Routes in main namespace:\n" + "\n";
}

// A setup that gives the bridge many (index 7) `count` /32 addresses from 10.9.0.2 on, each
// with `options`, and the report of them.
std::string manyAddressesSetup(int count, const std::string& options = "") {
    return "set -e\n"
           "ip link add many index 7 address 02:00:00:00:00:07 type bridge\n"
           "i=1; while [ $i -le " +
           std::to_string(count) +
           " ]; do\n"
           "  echo \"addr add 10.9.$((i / 250)).$((i % 250 + 1))/32 dev many" +
           options +
           "\"; i=$((i + 1))\n"
           "done | ip -batch -\n";
}

std::string manyAddressesReport(int count) {
    std::string report = "lo   65536 DOWN\n\nmany  02:00:00:00:00:07 1500 DOWN\n";
    for (int i = 1; i <= count; ++i)
        report +=
            "   10.9." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1) + "/32\n";
    return report + "\nRoutes in main namespace:\n\n";
}

// A link whose addresses take more than one datagram: the kernel's filtered dump carries no
// mark of a change between its datagrams, so the same query is asked once more on the same
// socket, whose datagrams are by then full-size, and stands when both give the same addresses
// cut at other records, or when the second came in one datagram. Every address is printed once.
TEST_F(AddressFilter, AddressesInSeveralDatagramsAreAskedForTwice) {
    REQUIRE_TOOL(strace, "strace");
    const SandboxResult result = runInSandbox(
        tracedRun(strace, "set -e\n"
                          "ip link add many index 7 address 02:00:00:00:00:07 type bridge\n"
                          "seq 1 150 | sed 's|.*|addr add 10.9.0.&/32 dev many|' | ip -batch -\n"));
    ASSERT_TRUE(result.ready);
    EXPECT_EQ(result.out, manyReport("lo   65536 DOWN\n")) << describe(result);
    EXPECT_EQ(result.exitStatus, 0) << describe(result);

    // lo's query once; many's twice on one socket with strict checking, for index 7.
    const std::vector<TracedCall> requests = addressCalls(result.err, "sendto");
    ASSERT_EQ(requests.size(), 3u) << result.err;
    EXPECT_EQ(requestedIndex(requests[0]), "1");
    EXPECT_EQ(requestedIndex(requests[1]), "7");
    EXPECT_EQ(requestedIndex(requests[2]), "7");
    EXPECT_NE(requests[1].querySequence, requests[2].querySequence);
    int strict = 0;
    for (const TracedCall& option : addressCalls(result.err, "setsockopt"))
        strict += option.line.find("[1], 4) = 0") != std::string::npos;
    EXPECT_EQ(strict, 2) << result.err;
    EXPECT_EQ(countCalls(parseTrace(result.err), "socket"), 4) << result.err;
    // The first ask came in more than one datagram, the second, on the socket that had
    // received into a full-size room, in one: a list in one walk, which stands as it is.
    const std::vector<std::vector<std::size_t>> lengths = {
        recordDatagrams(result.err, requests[1]), recordDatagrams(result.err, requests[2])};
    EXPECT_GE(lengths[0].size(), 2u) << result.err;
    ASSERT_EQ(lengths[1].size(), 1u) << result.err;
    EXPECT_GT(lengths[1][0], lengths[0][0]) << result.err;
}

// With strict checking refused, the whole dump comes, which the kernel flags when a change
// interrupts it between walks, though not always: a list of the link's that spans datagrams
// is confirmed the same way. lo's one address sits far from where the walks met.
TEST_F(AddressFilter, RefusedStrictCheckingStillConfirmsAListThatSpansDatagrams) {
    REQUIRE_TOOL(strace, "strace");
    const SandboxResult result = runInSandbox(
        tracedRun(strace,
                  "set -e\n"
                  "ip link set lo up\n"
                  "ip link add many index 7 address 02:00:00:00:00:07 type bridge\n"
                  "seq 1 150 | sed 's|.*|addr add 10.9.0.&/32 dev many|' | ip -batch -\n",
                  {"inject=setsockopt:error=ENOPROTOOPT"}));
    ASSERT_TRUE(result.ready);
    EXPECT_EQ(result.out, manyReport("lo   65536 UP\n"
                                     "   127.0.0.1/8\n"))
        << describe(result);
    EXPECT_EQ(result.exitStatus, 0) << describe(result);
    const std::vector<TracedCall> requests = addressCalls(result.err, "sendto");
    ASSERT_EQ(requests.size(), 3u) << result.err;
    for (const TracedCall& request : requests)
        EXPECT_EQ(requestedIndex(request), "0") << request.line;
}

// Addresses with a finite lifetime report their remaining seconds, which count down between
// the two asks of a list that spans datagrams in both; what is printed does not, and the
// answers stand. The second ask's request is held back 1.1 s, so the seconds differ.
TEST_F(AddressFilter, RemainingLifetimesDoNotKeepTwoAnswersApart) {
    REQUIRE_TOOL(strace, "strace");
    constexpr int kAddresses = 600;
    const SandboxResult result = runInSandbox(
        tracedRun(strace, manyAddressesSetup(kAddresses, " valid_lft 3000 preferred_lft 3000"),
                  // The link dump, lo's addresses, then many's two asks.
                  {"inject=sendto:delay_enter=1100000:when=4"}));
    ASSERT_TRUE(result.ready);
    EXPECT_EQ(result.out, manyAddressesReport(kAddresses)) << describe(result);
    EXPECT_EQ(result.exitStatus, 0) << describe(result);

    const std::vector<TracedCall> requests = addressCalls(result.err, "sendto");
    ASSERT_EQ(requests.size(), 3u) << result.err;
    // Each of many's asks spans datagrams, and the first record's remaining seconds differ.
    std::vector<std::string> firstValid;
    for (const TracedCall* ask : {&requests[1], &requests[2]}) {
        int withRecords = 0;
        for (const TracedCall& reply : addressCalls(result.err, "recvfrom")) {
            if (reply.querySequence != ask->querySequence ||
                reply.line.find("nlmsg_type=0x14, nlmsg_flags=0x22,") == std::string::npos)
                continue;
            if (withRecords++ == 0) {
                const auto at = reply.line.find("ifa_valid=");
                ASSERT_NE(at, std::string::npos) << reply.line;
                firstValid.push_back(reply.line.substr(at, reply.line.find(',', at) - at));
            }
        }
        EXPECT_GE(withRecords, 2) << ask->line;
    }
    ASSERT_EQ(firstValid.size(), 2u);
    EXPECT_NE(firstValid[0], firstValid[1]);
}

// A static list whose last datagram ends just short of the room of a fresh socket's first
// datagram (a page less the kernel's share): 46 or 47 addresses of 80 bytes (the label many)
// in that first datagram, and 452, whose second ask on the socket, by then full-size, leaves
// 47 for a last datagram after a full one. A short last datagram of a full-size ask was not
// full, so no walk met at the list's end; nothing changes meanwhile, so every address prints
// and the status is 0. The trace shows the case met its condition: many asked twice, the
// second answer's last datagram as long as a full first room would be (4 KiB pages).
class AddressListEndingNearTheFirstRoom : public SandboxTestWithParam<int> {
protected:
    AddressListEndingNearTheFirstRoom() : SandboxTestWithParam(kTracedByStrace) {}
};

TEST_P(AddressListEndingNearTheFirstRoom, PrintsEveryAddressWithStatus0) {
    REQUIRE_TOOL(strace, "strace");
    const int count = GetParam();
    const SandboxResult result = runInSandbox(tracedRun(strace, manyAddressesSetup(count)));
    ASSERT_TRUE(result.ready) << describe(result);
    EXPECT_EQ(result.out, manyAddressesReport(count)) << describe(result);
    EXPECT_EQ(result.exitStatus, 0) << describe(result);

    const std::vector<TracedCall> requests = addressCalls(result.err, "sendto");
    ASSERT_EQ(requests.size(), 3u) << "many was not asked twice\n" << result.err;
    const std::vector<std::size_t> second = recordDatagrams(result.err, requests[2]);
    ASSERT_FALSE(second.empty()) << result.err;
    constexpr std::size_t kFirstRoom = 4096 - 320;
    EXPECT_GT(second.back() + 112, kFirstRoom) << result.err;
    EXPECT_LE(second.back(), kFirstRoom) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Kernel, AddressListEndingNearTheFirstRoom, testing::Values(46, 47, 452));

} // namespace
