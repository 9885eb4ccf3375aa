// Started with descriptors 0, 1 and 2 all closed, the tool holds each with /dev/null before
// it opens anything, so that no socket, namespace handle or directory of its own takes one
// of those numbers (the report would go into it), and it ends with status 1 for the output
// it could not write.
//
// strace records every call that hands out or closes a descriptor, from the shell that
// closes the three and executes the tool. Before the tool's own code runs, the loader (and
// a sanitizer runtime) may open a file on a free low number and close it again; what the
// case forbids is a descriptor on 0, 1 or 2 that is still open at the tool's first socket or
// is handed out after it, other than the three /dev/null placeholders.

#include "sandbox.hpp"
#include "strace_record.hpp"

#include <charconv>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// $0 the tool, $1 strace, $2 the trace set.
constexpr const char* kClosedStreamsScript = R"sh(
tool=$0; strace=$1; calls=$2
"$strace" -f -qq -s 4096 -o /run/trace -e signal=none -e trace="execve,$calls" \
  /bin/sh -c 'exec "$0" <&- >&- 2>&-' "$tool"
echo "@@status $?"
cat /run/trace
)sh";

struct Handout {
    std::string call;
    std::string path; // the first quoted argument, for the opens
    int fd = -1;
    std::size_t at = 0;         // line of the record
    std::size_t closedAt = ~0u; // line of its close, if any
};

std::optional<int> number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end == text.data()) return std::nullopt;
    return value;
}

// "PID name(arguments) = result": the name, the arguments and the result.
bool splitCall(std::string_view line, std::string_view& name, std::string_view& arguments,
               std::string_view& result) {
    const auto space = line.find(' ');
    const auto open = line.find('(');
    const auto equals = line.rfind(" = ");
    if (space == std::string_view::npos || open == std::string_view::npos ||
        equals == std::string_view::npos || open < space || equals < open)
        return false;
    name = line.substr(space + 1, open - space - 1);
    while (name.starts_with(' '))
        name.remove_prefix(1);
    arguments = line.substr(open + 1, equals - open - 1);
    result = line.substr(equals + 3);
    return true;
}

std::string firstQuoted(std::string_view arguments) {
    const auto start = arguments.find('"');
    if (start == std::string_view::npos) return {};
    const auto end = arguments.find('"', start + 1);
    return std::string(arguments.substr(start + 1, end - start - 1));
}

struct StreamRecord {
    std::vector<Handout> handouts; // every descriptor handed out after the tool's execve
    std::size_t firstSocket = ~0u;
    int sockets = 0;
    bool toolExecuted = false;
};

StreamRecord readRecord(const std::string& record, const std::string& tool) {
    StreamRecord result;
    std::vector<std::string> lines;
    std::istringstream in(record);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::size_t i = 0;
    while (i < lines.size() && lines[i].find("execve(\"" + tool + "\"") == std::string::npos)
        ++i;
    result.toolExecuted = i < lines.size();
    for (; i < lines.size(); ++i) {
        std::string_view name, arguments, resultText;
        if (!splitCall(lines[i], name, arguments, resultText)) continue;
        const auto value = number(resultText);
        if (!value || *value < 0) continue;
        if (name == "close") {
            const auto fd = number(arguments);
            for (Handout& h : result.handouts)
                if (fd && h.fd == *fd && h.closedAt == ~0u) h.closedAt = i;
            continue;
        }
        std::vector<int> fds;
        if (name == "pipe" || name == "pipe2" || name == "socketpair") {
            const auto bracket = arguments.find('[');
            if (bracket != std::string_view::npos) {
                std::string_view rest = arguments.substr(bracket + 1);
                if (auto a = number(rest)) fds.push_back(*a);
                if (const auto comma = rest.find(", "); comma != std::string_view::npos)
                    if (auto b = number(rest.substr(comma + 2))) fds.push_back(*b);
            }
        } else if (name == "fcntl") {
            if (arguments.find("F_DUPFD") != std::string_view::npos) fds.push_back(*value);
        } else if (name != "close_range" && name != "exit_group") {
            fds.push_back(*value);
        }
        if (name == "socket") {
            ++result.sockets;
            if (result.firstSocket == ~0u) result.firstSocket = i;
        }
        for (const int fd : fds)
            result.handouts.push_back({std::string(name), firstQuoted(arguments), fd, i});
    }
    return result;
}

class StandardStreams : public SandboxTest {
protected:
    StandardStreams() : SandboxTest(kTracedByStrace) {}
};

TEST_F(StandardStreams, ClosedAtStartAreHeldByDevNullAndNeverTakenByTheTool) {
    REQUIRE_TOOL(strace, "strace");
    SandboxRun run;
    // A veth whose peer is in a named namespace, so that the run opens the namespace
    // directory, a handle on the named namespace and sockets in both namespaces.
    run.setup = "ip link set lo up\n"
                "ip netns add blue\n"
                "ip link add v0 type veth peer name p0 netns blue\n";
    run.leakCheck = false;
    run.binary = "/bin/sh";
    run.args = {"-c", kClosedStreamsScript, netinvBinary(), strace, std::string(kDescriptorCalls)};
    const SandboxResult result = runInSandbox(run);
    ASSERT_TRUE(result.ready);
    ASSERT_EQ(result.exitStatus, 0) << describe(result);
    const auto statusAt = result.out.find("@@status ");
    ASSERT_NE(statusAt, std::string::npos) << result.out;
    EXPECT_EQ(result.out.substr(statusAt, 11), "@@status 1\n") << "the output was lost";

    const StreamRecord record = readRecord(result.out.substr(statusAt), netinvBinary());
    ASSERT_TRUE(record.toolExecuted) << result.out;
    ASSERT_NE(record.firstSocket, ~0u) << "the tool opened no socket";
    std::vector<std::string> onStandardNumbers;
    bool namedHandle = false;
    bool directory = false;
    for (const Handout& h : record.handouts) {
        namedHandle |= h.path.ends_with("/netns/blue");
        directory |= h.path.ends_with("/netns") || h.path.ends_with("/netns/");
        if (h.fd > 2) continue;
        if (h.closedAt < record.firstSocket) continue; // the loader's, before the tool's code
        onStandardNumbers.push_back(h.call + " " + h.path + " -> " + std::to_string(h.fd));
    }
    EXPECT_TRUE(namedHandle) << "the named namespace was not opened";
    EXPECT_TRUE(directory) << "the namespace directory was not opened";
    EXPECT_GE(record.sockets, 4);
    const std::vector<std::string> placeholders = {"openat /dev/null -> 0", "openat /dev/null -> 1",
                                                   "openat /dev/null -> 2"};
    EXPECT_EQ(onStandardNumbers, placeholders) << result.out;
}

} // namespace
