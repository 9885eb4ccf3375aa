// The report while links, addresses, routes and named namespaces come and go around it.
//
// One sandbox: a background loop keeps changing the topology while the tool runs again and
// again under strace, which records the netlink headers of every request and reply. A reply
// flagged NLM_F_DUMP_INTR (0x10) marks an interrupted dump: for the first link dump the run
// must end with the links error line; for any other dump the run lost that section (address
// lines, a namespace's veth block, routes). Nothing is asked again.

#include "report_lines.hpp"
#include "sandbox.hpp"
#include "strace_calls.hpp"

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kLoopSeconds = 20;

// $1 the tool, $2 strace, $3 seconds.
constexpr const char* kChurnScript = R"sh(
tool=$1; strace=$2; seconds=$3
ip link set lo up
# Enough links that a dump spans several datagrams, which widens the window for a change.
i=0
while [ $i -lt 80 ]; do echo "link add s$i type dummy"; i=$((i + 1)); done | ip -batch -
# Links, addresses and routes, as fast as one ip process takes them.
(
  i=0
  while :; do
    i=$((i + 1)); j=$((i % 250))
    echo "link add d$i type dummy"
    echo "link set d$i up"
    echo "address add 10.50.$j.1/24 dev d$i"
    echo "route add 10.60.$j.0/24 dev d$i"
    echo "link del d$((i - 2))"
  done | ip -force -batch -
) >/dev/null 2>&1 &
links=$!
# Named namespaces with veth peers, added and deleted.
(
  i=0
  while :; do
    i=$((i + 1)); ns=c$((i % 3))
    ip netns add $ns
    ip link add e$i type veth peer name f$i netns $ns
    ip link set e$i up
    ip -n $ns link set f$i up
    ip -n $ns addr add 10.70.$((i % 250)).2/24 dev f$i
    ip link del e$((i - 2))
    ip netns del c$(((i + 1) % 3))
  done
) >/dev/null 2>&1 &
namespaces=$!
end=$(($(date +%s) + seconds))
run=0
while [ "$(date +%s)" -lt "$end" ];
do
  run=$((run + 1))
  timeout -s KILL 20 "$strace" -f -X raw -s 4096 -o /run/trace -e trace=sendto,recvfrom \
    "$tool" >/run/out 2>/run/err
  echo "@@run $? $(wc -c </run/out)"
  cat /run/out
  echo "@@err"
  cat /run/err
  echo "@@headers"
  grep -o 'nlmsg_type=0x[0-9a-f]*, nlmsg_flags=0x[0-9a-f]*, nlmsg_seq=[0-9]*, nlmsg_pid=[0-9]*' /run/trace | sort -u
  echo "@@end"
done
kill $links $namespaces
wait
)sh";

struct Header {
    unsigned type;
    unsigned flags;
    int sequence;
    long portId;
};

struct ChurnRun {
    int status = -1;
    std::string out;
    std::string err;
    std::vector<Header> headers;
};

std::vector<ChurnRun> splitRuns(const std::string& text) {
    std::vector<ChurnRun> runs;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        int status = 0;
        std::size_t bytes = 0;
        if (std::sscanf(line.c_str(), "@@run %d %zu", &status, &bytes) != 2) continue;
        ChurnRun run;
        run.status = status;
        run.out.resize(bytes);
        in.read(run.out.data(), static_cast<std::streamsize>(bytes));
        std::string section;
        while (std::getline(in, line) && line != "@@end") {
            if (line.starts_with("@@")) {
                section = line;
                continue;
            }
            if (section == "@@err") run.err += line + "\n";
            Header h{};
            if (section == "@@headers" &&
                std::sscanf(line.c_str(),
                            "nlmsg_type=%x, nlmsg_flags=%x, nlmsg_seq=%d, nlmsg_pid=%ld", &h.type,
                            &h.flags, &h.sequence, &h.portId) == 4)
                run.headers.push_back(h);
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Why an output is not a well-formed report, or empty when it is one.
std::string malformation(const ChurnRun& run) {
    if (run.out.empty() || !run.out.ends_with('\n')) return "no whole last line";
    const std::vector<std::string> lines = linesOf(run.out);
    for (const std::string& line : lines)
        if (!isReportLine(line)) return "a line of no known form: [" + line + "]";
    int errorLines = 0;
    int mainHeadings = 0;
    for (const std::string& line : lines) {
        errorLines += isErrorLine(line) ? 1 : 0;
        mainHeadings += line == "Routes in main namespace:" ? 1 : 0;
    }
    if (run.status == 0) {
        if (errorLines != 0 || mainHeadings != 1 || !run.out.ends_with("\n\n"))
            return "exit status 0 without a whole report";
    } else if (run.status == 1) {
        if (errorLines != 1 || !isErrorLine(lines.back()) || mainHeadings != 0)
            return "exit status 1 not ended by one error line";
    } else {
        return "exit status " + std::to_string(run.status);
    }
    return {};
}

constexpr unsigned kDumpInterrupted = 0x10;
constexpr unsigned kGetLink = 0x12;

TEST(Churn, EveryRunIsAWellFormedReportOrEndsWithAnErrorLine) {
    REQUIRE_SANDBOX();
    const auto strace = straceProgram();
    if (!strace) {
        if (runningInCi()) FAIL() << "strace is required under CI";
        GTEST_SKIP() << "strace is not installed";
    }
    SandboxRun sandbox;
    sandbox.binary = "/bin/sh";
    sandbox.args = {"-c",           kChurnScript, "churn",
                    netinvBinary(), *strace,      std::to_string(kLoopSeconds)};
    sandbox.env = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "ASAN_OPTIONS=detect_leaks=0"};
    sandbox.timeoutSeconds = kLoopSeconds + 25;
    const SandboxResult result = runInSandbox(sandbox);
    ASSERT_TRUE(result.ready);
    ASSERT_FALSE(result.timedOut) << "the loop or a run hung";
    EXPECT_EQ(result.exitStatus, 0) << result.err;

    const std::vector<ChurnRun> runs = splitRuns(result.out);
    ASSERT_GE(runs.size(), 10u) << "too few runs to say anything";
    int linkErrors = 0;
    int lostSections = 0;
    std::map<std::string, int> lostByKind;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const ChurnRun& run = runs[i];
        SCOPED_TRACE("run " + std::to_string(i + 1) + "\n" + run.out);
        EXPECT_EQ(malformation(run), "");
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(run.headers.empty()) << "no netlink header in the run's record";

        std::map<int, unsigned> requestType;
        std::set<int> interrupted;
        for (const Header& h : run.headers) {
            if (h.portId == 0) requestType[h.sequence] = h.type;
            if (h.portId != 0 && (h.flags & kDumpInterrupted)) interrupted.insert(h.sequence);
        }
        const bool firstDumpInterrupted = interrupted.contains(1);
        const bool linkErrorLine =
            run.out == "Error listing links: results may be incomplete or inconsistent\n";
        EXPECT_EQ(firstDumpInterrupted, linkErrorLine)
            << "the kernel's record and the output disagree about the link dump";
        linkErrors += linkErrorLine ? 1 : 0;
        interrupted.erase(1);
        if (!interrupted.empty()) ++lostSections;
        for (const int sequence : interrupted) {
            const unsigned type = requestType[sequence];
            ++lostByKind[type == kGetLink ? "link dumps in a namespace"
                         : type == 0x16   ? "address dumps"
                         : type == 0x1a   ? "route dumps"
                                          : "other queries"];
        }
    }
    std::printf("churn: %zu runs in %d s; %d ended with \"Error listing links: results may be "
                "incomplete or inconsistent\"; %d lost a section to an interrupted dump\n",
                runs.size(), kLoopSeconds, linkErrors, lostSections);
    for (const auto& [kind, count] : lostByKind)
        std::printf("churn: interrupted %s: %d\n", kind.c_str(), count);
    RecordProperty("runs", static_cast<int>(runs.size()));
    RecordProperty("link_errors", linkErrors);
    RecordProperty("lost_sections", lostSections);
}

} // namespace
