/*
 * Turns the text of an strace record into a list of calls in a single pass. Each line is cut out
 * as a view, its call name is isolated, and counters carried from line to line give the call its
 * ordinal, its side of a namespace switch and its netlink query. The views point into the caller's
 * text, while the returned calls hold their own copies.
 */
#include "strace_calls.hpp"

#include "machine.hpp"

#include <charconv>
#include <map>

namespace {

// A final newline adds no empty last line, but a blank line in the middle is kept: "a\n\nb" gives
// "a", "" and "b".
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The call's name in "PID name(args) = result", or empty for strace's own notes.
std::string_view callName(std::string_view line) {
    const auto space = line.find(' ');
    if (space == std::string_view::npos) return {};
    line.remove_prefix(space);
    while (line.starts_with(' '))
        line.remove_prefix(1);
    const auto paren = line.find('(');
    if (paren == std::string_view::npos || paren == 0) return {};
    const std::string_view name = line.substr(0, paren);
    // A "<... poll resumed>" line has no such name, so a call split over two lines is counted
    // once, where it starts.
    for (const char c : name)
        if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return {};
    return name;
}

// The number after `key` in the line (decimal, or hexadecimal with 0x), if any.
std::optional<long> numberAfter(std::string_view line, std::string_view key) {
    const auto at = line.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(at + key.size());
    int base = 10;
    if (rest.starts_with("0x")) {
        base = 16;
        rest.remove_prefix(2);
    }
    long value = 0;
    // from_chars takes no 0x prefix itself, hence the strip above, and stops at the first
    // non-digit: "0x12, ..." gives 18.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, base);
    if (error != std::errc{} || end == rest.data()) return std::nullopt;
    return value;
}

} // namespace

std::optional<std::string> straceProgram() {
    const auto strace = findTool("strace");
    return strace ? std::optional<std::string>(*strace) : std::nullopt;
}

std::vector<TracedCall> parseTrace(std::string_view trace) {
    std::vector<TracedCall> calls;
    std::map<std::string, int, std::less<>> seen;
    int setnsCalls = 0;
    std::size_t queryStart = 0;
    bool askedOnSocket = false;
    for (const std::string_view line : linesOf(trace)) {
        const std::string_view name = callName(line);
        if (name.empty()) continue;
        TracedCall call;
        call.name = std::string(name);
        call.line = std::string(line);
        call.ordinal = ++seen[call.name];
        // Parity relies on setns calls alternating between in and back. The count rises only after
        // the call is stored, so the switch in is marked outside and the switch back inside.
        call.insideNamed = setnsCalls % 2 == 1;
        if (name == "socket" && line.find("(0x10,") != std::string_view::npos) {
            queryStart = calls.size();
            askedOnSocket = false;
            call.querySequence = -1; // filled in at the request
        } else if (!calls.empty() && calls.back().querySequence != 0 &&
                   (name == "fcntl" || name == "bind" || name == "setsockopt" || name == "sendto" ||
                    name == "getsockname" || name == "recvfrom" || name == "poll")) {
            // Membership passes only from the call directly before, so any other call, such as
            // close, ends the group.
            call.querySequence = calls.back().querySequence;
            call.queryType = calls.back().queryType;
            call.queryFlags = calls.back().queryFlags;
            call.insideNamed = calls.back().insideNamed;
        }
        calls.push_back(call);
        if (name == "sendto" && call.querySequence != 0) {
            const int sequence = static_cast<int>(numberAfter(line, "nlmsg_seq=").value_or(0));
            const int type = static_cast<int>(numberAfter(line, "nlmsg_type=").value_or(0));
            const int flags = static_cast<int>(numberAfter(line, "nlmsg_flags=").value_or(0));
            // A request sent again on the same socket starts an exchange of its own there.
            if (askedOnSocket) queryStart = calls.size() - 1;
            askedOnSocket = true;
            // With socket at 5, bind at 6 and sendto at 7, entries 5 to 7 are filled; a second
            // sendto at 9 fills only itself.
            for (std::size_t i = queryStart; i < calls.size(); ++i) {
                calls[i].querySequence = sequence;
                calls[i].queryType = type;
                calls[i].queryFlags = flags;
            }
        }
        if (name == "setns") ++setnsCalls;
    }
    return calls;
}

// Results are not looked at, so failed calls count too.
int countCalls(const std::vector<TracedCall>& calls, std::string_view name) {
    int count = 0;
    for (const TracedCall& call : calls)
        if (call.name == name) ++count;
    return count;
}
