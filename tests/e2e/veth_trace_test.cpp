// What the veth search does with the namespace entries and its descriptors, read from
// strace's record of the tool's system calls (on the tool's standard error).
#include "sandbox.hpp"
#include "strace_record.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// Both ends start in the main namespace; a test that wants veth1 elsewhere moves it itself. The
// indexes are fixed so that veth0 comes before veth1 on each run. The text ends in a newline, so
// further commands can be appended directly, and its "set -e" covers those too: a setup command
// that fails stops the script.
const std::string kPairAway =
    "set -e\n"
    "ip link add veth0 index 2 address 02:00:00:00:00:01 type veth peer name veth1 index 3\n";

// Runs the tool once in a sandbox prepared by the setup script, with strace wrapped around it. The
// trace set is a comma-separated list of system call names, and a call left out of it does not
// appear in the record that the tests parse.
SandboxResult traced(const std::string& strace, const std::string& setup,
                     std::string_view traceSet) {
    SandboxRun run;
    run.setup = setup;
    // LeakSanitizer relies on ptrace itself and does not work in a process that strace is already
    // tracing.
    run.leakCheck = false;
    run.wrapper = straceWrapper(strace, traceSet);
    return runInSandbox(run);
}

class VethTrace : public SandboxTest {
protected:
    VethTrace() : SandboxTest(kTracedByStrace) {}
};

// Both ends at home: each of the two scans tries every entry, in the same order.
TEST_F(VethTrace, EntriesAreOpenedInByteOrderOfTheirNames) {
    // The macro introduces the local name strace that the following call passes on, so it has to
    // come first.
    REQUIRE_TOOL(strace, "strace");
    const SandboxResult result = traced(strace,
                                        "set -e\n"
                                        "ip link add veth0 index 2 address 02:00:00:00:00:01 type "
                                        "veth peer name veth1 index 3 address 02:00:00:00:00:02\n"
                                        "ip netns add blue\n"
                                        "ip netns add alpha\n"
                                        "ip netns add Red\n",
                                        "openat,open");
    ASSERT_TRUE(result.ready) << describe(result);
    // Neither end has left the main namespace, so none of the three named ones holds a peer and
    // both links report it as not found. That is what makes each scan run to its last entry.
    EXPECT_EQ(result.out, "lo   65536 DOWN\n"
                          "\n"
                          "veth0  02:00:00:00:00:01 1500 DOWN\n"
                          "   Veth interface\n"
                          "   Peer not found \xe2\x80\x94 may be deleted or hidden\n"
                          "\n"
                          "veth1  02:00:00:00:00:02 1500 DOWN\n"
                          "   Veth interface\n"
                          "   Peer not found \xe2\x80\x94 may be deleted or hidden\n"
                          "\n"
                          "Routes in main namespace:\n"
                          "\n");
    // Each scan opens the directory afresh and then its three entries, which gives 2 x (1 + 3) = 8
    // paths. "Red" comes before "alpha" because 'R' (0x52) is smaller than 'a' (0x61). The entries
    // were created as blue, alpha, Red, so neither creation order nor an order that ignores case
    // would pass.
    EXPECT_THAT(pathsOpenedUnder(result.err, "/var/run/netns/"),
                ElementsAre("/var/run/netns/", "/var/run/netns/Red", "/var/run/netns/alpha",
                            "/var/run/netns/blue", "/var/run/netns/", "/var/run/netns/Red",
                            "/var/run/netns/alpha", "/var/run/netns/blue"))
        << describe(result);
    EXPECT_EQ(result.exitStatus, 0) << describe(result);
}

TEST_F(VethTrace, ScanStopsAtTheNamespaceThatHoldsThePeer) {
    REQUIRE_TOOL(strace, "strace");
    const SandboxResult result = traced(strace,
                                        kPairAway + "ip netns add a\n"
                                                    "ip netns add b\n"
                                                    "ip netns add c\n"
                                                    "ip link set veth1 netns b\n",
                                        "openat,open,setns");
    ASSERT_TRUE(result.ready) << describe(result);
    EXPECT_EQ(result.out, "lo   65536 DOWN\n"
                          "\n"
                          "veth0  02:00:00:00:00:01 1500 DOWN\n"
                          "   Veth interface\n"
                          "   Peer in namespace: b as veth1\n"
                          "   Interfaces in namespace: b\n"
                          "     lo DOWN\n"
                          "     veth1 DOWN\n"
                          "\n"
                          "Routes in main namespace:\n"
                          "\n");
    // Only veth0 is left at home, so there is one scan. It tries a, finds veth1 in b and must not
    // go on to c; an open of c would add a fourth path and fail the match.
    EXPECT_THAT(pathsOpenedUnder(result.err, "/var/run/netns/"),
                ElementsAre("/var/run/netns/", "/var/run/netns/a", "/var/run/netns/b"))
        << describe(result);
    EXPECT_EQ(result.exitStatus, 0) << describe(result);
}

// Entries of every kind before the peer's namespace: a file, a directory, a named pipe, links
// to a device, to a terminal and to nothing, a namespace and a link to it. Each is resolved
// with O_PATH only; just the three that are namespace files are then opened, through
// /proc/self/fd, a directory that the scan opens once.
TEST_F(VethTrace, OnlyNamespaceFilesAreOpenedWithoutOPath) {
    REQUIRE_TOOL(strace, "strace");
    // The directory is made first because plain files go into it before any "ip netns add" could
    // create it. The setup writes under /run/netns while the tool opens /var/run/netns, so the
    // test relies on both paths naming the same directory.
    const SandboxResult result = traced(strace,
                                        kPairAway + "mkdir -p /run/netns\n"
                                                    "echo text > /run/netns/a-file\n"
                                                    "mkdir /run/netns/b-dir\n"
                                                    "mkfifo /run/netns/c-fifo\n"
                                                    "ln -s /dev/null /run/netns/d-device\n"
                                                    "ln -s /dev/tty /run/netns/d-tty\n"
                                                    "ln -s /run/netns/gone /run/netns/e-dangling\n"
                                                    "ip netns add f-ns\n"
                                                    "ln -s /run/netns/f-ns /run/netns/g-link\n"
                                                    "ip netns add h-peer\n"
                                                    "ip link set veth1 netns h-peer\n",
                                        "open,openat,openat2");
    ASSERT_TRUE(result.ready) << describe(result);
    EXPECT_EQ(result.out, "lo   65536 DOWN\n"
                          "\n"
                          "veth0  02:00:00:00:00:01 1500 DOWN\n"
                          "   Veth interface\n"
                          "   Peer in namespace: h-peer as veth1\n"
                          "   Interfaces in namespace: h-peer\n"
                          "     lo DOWN\n"
                          "     veth1 DOWN\n"
                          "\n"
                          "Routes in main namespace:\n"
                          "\n");
    EXPECT_EQ(result.exitStatus, 0) << describe(result);

    const std::string directory = "/var/run/netns/";
    std::vector<std::string> resolved;          // entries opened, all with O_PATH
    std::vector<std::string> openedForEntering; // entries opened again through /proc/self/fd
    // The kernel hands out closed descriptor numbers again, so a later entry overwrites an earlier
    // one under the same number. The calls are walked in the order of the record, which keeps the
    // lookup below on the latest holder.
    std::map<int, std::string> entryOf;         // what each O_PATH descriptor stands for
    std::set<int> descriptorDirectories;
    int descriptorDirectoryOpens = 0;
    for (const OpenCall& open : successfulOpens(result.err)) {
        if (open.path == "/proc/self/fd") {
            descriptorDirectories.insert(open.fd);
            ++descriptorDirectoryOpens;
            EXPECT_THAT(open.flags, HasSubstr("O_PATH"));
        } else if (open.path.starts_with(directory) && open.path != directory) {
            EXPECT_THAT(open.flags, HasSubstr("O_PATH")) << open.path;
            EXPECT_THAT(open.flags, HasSubstr("O_NOCTTY")) << open.path;
            // Only the name is kept: "/var/run/netns/f-ns" becomes "f-ns".
            resolved.push_back(open.path.substr(directory.size()));
            entryOf[open.fd] = resolved.back();
        } else if (!open.directory.empty() && open.directory != "AT_FDCWD" &&
                   descriptorDirectories.contains(std::stoi(open.directory))) {
            // The second open must be a real one, because setns refuses a descriptor that was
            // opened with O_PATH.
            EXPECT_THAT(open.flags, Not(HasSubstr("O_PATH")));
            EXPECT_THAT(open.flags, HasSubstr("O_NOCTTY"));
            // The path here is a descriptor number in decimal, relative to /proc/self/fd: if f-ns
            // was resolved as descriptor 7, opening "7" records "f-ns". A number that was never
            // noted yields an empty string, which the list below would not match. The conditions
            // above are ordered so that std::stoi is not given an empty text or AT_FDCWD, on which
            // it would throw.
            openedForEntering.push_back(entryOf[std::stoi(open.path)]);
        }
    }
    // The dangling link is missing from this list because opening it fails, and the loop sees
    // successful opens only.
    EXPECT_THAT(resolved, ElementsAre("a-file", "b-dir", "c-fifo", "d-device", "d-tty", "f-ns",
                                      "g-link", "h-peer"))
        << describe(result);
    // The link g-link leads to the same namespace as f-ns and is still opened on its own: entries
    // are not merged by the namespace they stand for.
    EXPECT_THAT(openedForEntering, ElementsAre("f-ns", "g-link", "h-peer")) << describe(result);
    EXPECT_EQ(descriptorDirectoryOpens, 1) << describe(result);
}

// Several namespaces entered, odd entries skipped, two veth links searched: at exit the
// tool holds nothing beyond the standard descriptors.
TEST_F(VethTrace, NoDescriptorOutlivesTheRun) {
    REQUIRE_TOOL(strace, "strace");
    // The search for veth0's peer passes the two odd entries, c and d before it matches in e. The
    // ends veth2 and veth3 both stay at home, so their searches find no match and reach the last
    // entry. The address on veth1 gives the tool something to read inside e.
    const SandboxResult result = traced(
        strace,
        kPairAway + "ip link add veth2 index 4 address 02:00:00:00:00:03 type veth peer name veth3 "
                    "index 5 address 02:00:00:00:00:04\n"
                    "mkdir -p /run/netns\n"
                    "echo text > /run/netns/a-file\n"
                    "mkfifo /run/netns/b-fifo\n"
                    "ip netns add c\n"
                    "ip netns add d\n"
                    "ip netns add e\n"
                    "ip link set veth1 netns e\n"
                    "ip -n e link set veth1 up\n"
                    "ip -n e addr add 10.3.0.2/24 dev veth1\n",
        kDescriptorCalls);
    ASSERT_TRUE(result.ready) << describe(result);
    EXPECT_EQ(result.exitStatus, 0) << describe(result);
    const DescriptorAccount account = accountDescriptors(result.err);
    // An empty set of open descriptors would also come from a record that was cut short or not
    // understood. The seen exit and the number of created descriptors rule that out before the set
    // is trusted.
    EXPECT_TRUE(account.exited) << describe(result);
    // Namespace files and one socket per query: far more than this many.
    EXPECT_GT(account.created, 20) << describe(result);
    EXPECT_THAT(account.openAtExit, IsEmpty()) << describe(result);
}

// The same account of a program that keeps two descriptors open shows them.
TEST_F(VethTrace, DescriptorAccountSeesWhatIsLeftOpen) {
    REQUIRE_TOOL(strace, "strace");
    SandboxRun run;
    run.toolPath = false;
    run.binary = "/bin/sh";
    // An exec without a command applies its redirections to the shell itself. Descriptors 7 and 8
    // are opened, 9 is made a duplicate of 7, and 7 is closed; 9 stays open because a duplicate
    // does not depend on its source. That leaves 8 and 9, so the account has to follow opening,
    // duplicating and closing alike.
    run.args = {"-c", "exec 7</dev/null 8>/dev/null; exec 9<&7; exec 7<&-; :"};
    run.wrapper = straceWrapper(strace, kDescriptorCalls);
    const SandboxResult result = runInSandbox(run);
    ASSERT_TRUE(result.ready) << describe(result);
    const DescriptorAccount account = accountDescriptors(result.err);
    EXPECT_TRUE(account.exited) << describe(result);
    EXPECT_EQ(account.openAtExit, (std::set<int>{8, 9})) << describe(result);
}

} // namespace
