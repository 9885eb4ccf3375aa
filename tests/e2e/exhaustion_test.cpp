// A namespace entry the tool could not open because it ran out of something may hold the
// peer: the report goes on, says the peer was not found, and ends with status 1. An entry that
// cannot be a namespace, or that the user may not open, is skipped with status 0.
//
// Running out of descriptors is made for real with `ulimit -n`; the other failures of the
// scan's calls are injected by strace, at the call an undisturbed run of the same topology
// makes there.
#include "blue_topology.hpp"
#include "sandbox.hpp"
#include "strace_calls.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string kTopology = kBlueTopology;

const std::string kTail = "\n"
                          "Routes in main namespace:\n"
                          "  10.200.1.0/24  dev veth0\n"
                          "\n";
const std::string kNotFound =
    kBlueHead + "   Peer not found \xe2\x80\x94 may be deleted or hidden\n" + kTail;
const std::string kFound = kBlueHead + kBlueFound + kTail;

// Valgrind needs descriptors of its own, more than these cases leave, and strace would trace
// valgrind instead of the tool.
class Exhaustion : public SandboxTest {
protected:
    Exhaustion()
        : SandboxTest("it leaves the tool too few descriptors for valgrind, or traces it") {}
};

// The descriptors the tool holds at the entry's open: 0, 1, 2, the starting namespace (3) and
// /proc/self/fd (4). The entry's O_PATH open takes 5 and its reopen for entering 6; a socket
// in the namespace then takes 5 again.
struct LimitCase {
    int descriptors;
    std::string out;
    int status;
};

TEST_F(Exhaustion, TooFewDescriptorsForAnEntryLeaveTheReportIncomplete) {
    const LimitCase cases[] = {
        {5, kNotFound, 1}, // the entry's open fails with EMFILE
        {6, kNotFound, 1}, // its reopen through /proc/self/fd does
        {7, kFound, 0},    // enough for every step
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE("ulimit -n " + std::to_string(c.descriptors));
        SandboxRun run;
        run.setup = kTopology;
        // Leak detection at exit needs descriptors these cases do not leave.
        run.leakCheck = false;
        run.binary = "/bin/sh";
        run.args = {"-c", "ulimit -n " + std::to_string(c.descriptors) + " && exec \"$0\"",
                    netinvBinary()};
        const SandboxResult result = runInSandbox(run);
        ASSERT_TRUE(result.ready);
        expectRun(result, c.out, c.status);
    }
}

// Where in the scan a call fails. The scan starts by checking the starting namespace (fstatfs,
// then fstat) and opening /proc/self/fd; each entry is resolved with O_PATH, checked with
// fstat, reopened through /proc/self/fd and entered with setns.
struct Point {
    const char* name;
    const char* call;
    const char* text;   // the call is the first of its name whose line holds this
    const char* before; // or, when set, the first of its name after a line that holds this
};

const Point kPoints[] = {
    {"starting_namespace_fstatfs", "fstatfs", "", nullptr},
    {"starting_namespace_fstat", "newfstatat", nullptr, "fstatfs("},
    {"descriptor_directory", "openat", "\"/proc/self/fd\"", nullptr},
    {"entry_open", "openat", "\"/var/run/netns/blue\"", nullptr},
    {"entry_fstat", "newfstatat", nullptr, "openat(AT_FDCWD, \"/var/run/netns/blue\""},
    {"entry_reopen", "openat", nullptr, "openat(AT_FDCWD, \"/var/run/netns/blue\""},
    {"entry_setns", "setns", "", nullptr},
};

std::optional<int> ordinalAt(const std::vector<TracedCall>& calls, const Point& point) {
    bool passed = point.before == nullptr;
    for (const TracedCall& call : calls) {
        if (passed && call.name == point.call &&
            (point.text == nullptr || call.line.find(point.text) != std::string::npos))
            return call.ordinal;
        if (point.before != nullptr && call.line.find(point.before) != std::string::npos)
            passed = true;
    }
    return std::nullopt;
}

constexpr const char* kTraced = "trace=openat,newfstatat,fstatfs,setns";

TEST_F(Exhaustion, RunningOutAnywhereInTheScanIsALossAndNothingElseIs) {
    REQUIRE_TOOL(strace, "strace");
    SandboxRun baselineRun;
    baselineRun.setup = kTopology;
    baselineRun.leakCheck = false; // it cannot run under ptrace
    baselineRun.wrapper = {strace, "-f", "-o", "/dev/stderr", "-e", kTraced};
    const SandboxResult baseline = runInSandbox(baselineRun);
    ASSERT_TRUE(baseline.ready);
    ASSERT_EQ(baseline.out, kFound) << describe(baseline);
    const std::vector<TracedCall> calls = parseTrace(baseline.err);

    // Each point fails once with a shortage and once with a reason to skip the entry, the
    // errors taken in turn so that every one of them is met somewhere.
    const char* shortages[] = {"EMFILE", "ENFILE", "ENOMEM", "ENOBUFS"};
    const char* skips[] = {"ENOENT", "EACCES", "EPERM", "ELOOP", "ENOTDIR", "ENXIO"};
    std::size_t turn = 0;
    for (const Point& point : kPoints) {
        const std::optional<int> ordinal = ordinalAt(calls, point);
        ASSERT_TRUE(ordinal) << point.name << ": no such call in\n" << baseline.err;
        const struct {
            const char* error;
            int status;
        } failures[] = {{shortages[turn % std::size(shortages)], 1},
                        {skips[turn % std::size(skips)], 0}};
        ++turn;
        for (const auto& failure : failures) {
            SCOPED_TRACE(std::string(point.name) + " " + failure.error);
            SandboxRun run = baselineRun;
            run.wrapper = {strace,
                           "-f",
                           "-o",
                           "/dev/stderr",
                           "-e",
                           std::string("trace=") + point.call,
                           "-e",
                           std::string("inject=") + point.call + ":error=" + failure.error +
                               ":when=" + std::to_string(*ordinal)};
            const SandboxResult result = runInSandbox(run);
            ASSERT_TRUE(result.ready);
            EXPECT_EQ(result.out, kNotFound) << describe(result);
            EXPECT_EQ(result.exitStatus, failure.status) << describe(result);
            EXPECT_NE(result.err.find("(INJECTED)"), std::string::npos) << describe(result);
        }
    }
}

} // namespace
