#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where strace lives (found as findTool finds it), or nothing when it is not installed.
[[nodiscard]] std::optional<std::string> straceProgram();

// One system call of a trace written by `strace -f -X raw`.
struct TracedCall {
    std::string name;         // the system call
    std::string line;         // the whole line, pid first
    int ordinal = 0;          // 1 for the first call of this name, 2 for the second...
    int querySequence = 0;    // netlink sequence number of the query the call belongs to, or 0
    int queryType = 0;        // nlmsg_type of that query's request
    int queryFlags = 0;       // nlmsg_flags of that query's request
    bool insideNamed = false; // made between a switch into a named namespace and the way back
};

// The calls of a trace in order. Netlink calls are grouped into queries: a query starts at
// socket() and its request's header is read from the sendto of that group; a request sent
// again on that socket starts a group of its own at its sendto.
[[nodiscard]] std::vector<TracedCall> parseTrace(std::string_view trace);

// How many calls of `name` the trace holds.
[[nodiscard]] int countCalls(const std::vector<TracedCall>& calls, std::string_view name);
