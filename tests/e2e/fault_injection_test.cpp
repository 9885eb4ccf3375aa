// Every system call the report makes, failed in turn by strace at chosen points of one run.
//
// The tool under test is the sanitized build, so that the error paths also run under ASan
// and UBSan; leaks are left to the valgrind entry (LeakSanitizer cannot work under ptrace).
// The sanitizer runtime makes system calls of its own (the loader's openat and fstat, its
// reads of /proc/self/maps), so no injection point is a fixed number: each case first
// traces an undisturbed run of the same binary in the same topology, finds there the call
// it means (the socket of the route dump, the openat of the namespace entry...) and injects
// at that call's ordinal among the calls of its name.

#include "blue_topology.hpp"
#include "sandbox.hpp"
#include "strace_calls.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

const std::string kTopology = std::string(kBlueTopology) + kBlueRoute;

// The traced calls of the baseline: every call an injection may point at.
constexpr const char* kTracedCalls = "socket,fcntl,bind,setsockopt,sendto,getsockname,recvfrom,"
                                     "poll,openat,newfstatat,fstatfs,getdents64,"
                                     "setns";

// The report's pieces in this topology.
const std::string kLo = "lo   65536 UP\n";
const std::string kLoAddress = "   127.0.0.1/8\n";
const std::string kVeth = "\n"
                          "veth0  02:00:00:00:00:01 1500 UP\n"
                          "   10.200.1.1/24\n"
                          "   Veth interface\n";
const std::string kPeer = "   Peer in namespace: blue as veth1\n";
const std::string kPeerAddress = "      10.200.1.2/24\n";
const std::string kInterfaces = "   Interfaces in namespace: blue\n"
                                "     lo DOWN\n"
                                "     veth1 UP\n"
                                "        10.200.1.2/24\n";
const std::string kNamespaceRoutes = "   Routes in namespace: blue\n"
                                     "     10.200.1.0/24  dev veth1\n";
const std::string kNotFound = "   Peer not found — may be deleted or hidden\n";
const std::string kScanFailure = "   Could not scan netns dir\n";
const std::string kMainHeading = "\n"
                                 "Routes in main namespace:\n";
const std::string kMainRoutes = "  10.9.0.0/16 via 10.200.1.2 dev veth0\n"
                                "  10.200.1.0/24  dev veth0\n";
const std::string kEnd = "\n";

const std::string kFound = kPeer + kPeerAddress + kInterfaces + kNamespaceRoutes;
const std::string kFull = kLo + kLoAddress + kVeth + kFound + kMainHeading + kMainRoutes + kEnd;

// What a run prints when one piece is missing or changed.
struct Shape {
    std::string loAddress = kLoAddress;
    std::string block = kFound;
    std::string mainRoutes = kMainRoutes;
};
std::string report(const Shape& shape) {
    return kLo + shape.loAddress + kVeth + shape.block + kMainHeading + shape.mainRoutes + kEnd;
}

// A query of the traced run: its request's type, whether it is a dump, where it was made.
constexpr int kGetLink = 0x12;
constexpr int kGetAddress = 0x16;
constexpr int kGetRoute = 0x1a;
constexpr int kGetNamespaceId = 0x5a;
constexpr int kDumpFlags = 0x300;

// Finds the call to inject at in the baseline and gives its ordinal among its name's calls.
using Locator = std::function<std::optional<int>(const std::vector<TracedCall>&)>;

struct QueryPoint {
    std::string description;
    std::function<bool(const TracedCall&)> isQuery;
};

const QueryPoint kFirstQuery{"first_query",
                             [](const TracedCall& c) { return c.querySequence == 1; }};
const QueryPoint kAddressDump{"address_dump", [](const TracedCall& c) {
                                  return c.queryType == kGetAddress && !c.insideNamed;
                              }};
const QueryPoint kInsideNamespace{"link_dump_in_namespace", [](const TracedCall& c) {
                                      return c.queryType == kGetLink && c.insideNamed;
                                  }};
const QueryPoint kNamespaceId{"namespace_id_query",
                              [](const TracedCall& c) { return c.queryType == kGetNamespaceId; }};
const QueryPoint kPeerAddresses{"peer_address_dump", [](const TracedCall& c) {
                                    return c.queryType == kGetAddress && c.insideNamed;
                                }};
const QueryPoint kNamespaceRouteDump{"route_dump_in_namespace", [](const TracedCall& c) {
                                         return c.queryType == kGetRoute && c.insideNamed;
                                     }};
const QueryPoint kNamespaceLookup{"link_lookup_in_namespace", [](const TracedCall& c) {
                                      return c.queryType == kGetLink &&
                                             (c.queryFlags & kDumpFlags) == 0 && c.insideNamed;
                                  }};
const QueryPoint kRouteDump{"main_route_dump", [](const TracedCall& c) {
                                return c.queryType == kGetRoute && !c.insideNamed;
                            }};
const QueryPoint kLinkLookup{"main_link_lookup", [](const TracedCall& c) {
                                 return c.queryType == kGetLink &&
                                        (c.queryFlags & kDumpFlags) == 0 && !c.insideNamed;
                             }};

// The nth call of `name` made for the first query that the point picks.
Locator inQuery(const std::string& name, const QueryPoint& point, int nth = 1) {
    return [=](const std::vector<TracedCall>& calls) -> std::optional<int> {
        int sequence = 0;
        for (const TracedCall& call : calls)
            if (call.querySequence > 0 && point.isQuery(call)) {
                sequence = call.querySequence;
                break;
            }
        int seen = 0;
        for (const TracedCall& call : calls)
            if (sequence != 0 && call.querySequence == sequence && call.name == name &&
                ++seen == nth)
                return call.ordinal;
        return std::nullopt;
    };
}

// The nth call of `name` whose line holds `text`.
Locator withText(const std::string& name, const std::string& text, int nth = 1) {
    return [=](const std::vector<TracedCall>& calls) -> std::optional<int> {
        int seen = 0;
        for (const TracedCall& call : calls)
            if (call.name == name && call.line.find(text) != std::string::npos && ++seen == nth)
                return call.ordinal;
        return std::nullopt;
    };
}

// The first call of `name` after the first line that holds `text`.
Locator after(const std::string& name, const std::string& text) {
    return [=](const std::vector<TracedCall>& calls) -> std::optional<int> {
        bool passed = false;
        for (const TracedCall& call : calls) {
            if (passed && call.name == name) return call.ordinal;
            if (call.line.find(text) != std::string::npos) passed = true;
        }
        return std::nullopt;
    };
}

// A call the undisturbed run never makes (poll: a receive never has to wait there), reached
// only through an earlier injection: the first call of that name.
Locator firstUnseen(const std::string& name) {
    return [=](const std::vector<TracedCall>& calls) -> std::optional<int> {
        return countCalls(calls, name) + 1;
    };
}

// What the case's name says the injection hits, told apart from how the locator finds it:
// given the undisturbed run and the call the locator selected there (nullptr for one that
// run never makes), the reason it is not that call, or nothing when it is.
using Aim = std::function<std::string(const std::vector<TracedCall>&, const TracedCall*)>;

// The value a call returned, as the text after its last "= ".
std::string returned(const TracedCall& call) {
    const auto at = call.line.rfind("= ");
    return at == std::string::npos
               ? ""
               : call.line.substr(at + 2, call.line.find(' ', at + 2) - (at + 2));
}

// The descriptor the first openat whose line holds `text` returned, or "?" when none did.
std::string openedBy(const std::vector<TracedCall>& calls, const std::string& text) {
    for (const TracedCall& call : calls)
        if (call.name == "openat" && call.line.find(text) != std::string::npos)
            return returned(call);
    return "?";
}

// The one call of the undisturbed run whose line matches `pattern`, where {ns} stands for the
// descriptor of the starting namespace, {dir} the namespace directory's, {fds} that of
// /proc/self/fd, {entry} the entry blue resolved with O_PATH and {reopened} blue opened for
// setns. A pattern that matches no call, or more than one, aims at nothing.
Aim lineIs(const std::string& pattern) {
    return [=](const std::vector<TracedCall>& calls, const TracedCall* selected) -> std::string {
        const std::string fds = openedBy(calls, "openat(-100, \"/proc/self/fd\"");
        const std::string entry = openedBy(calls, "openat(-100, \"/var/run/netns/blue\"");
        const std::pair<std::string, std::string> descriptors[] = {
            {"{ns}", openedBy(calls, "/ns/net\"")},
            {"{dir}", openedBy(calls, "openat(-100, \"/var/run/netns/\"")},
            {"{fds}", fds},
            {"{entry}", entry},
            {"{reopened}", openedBy(calls, "openat(" + fds + ", \"" + entry + "\"")},
        };
        std::string resolved = pattern;
        for (const auto& [name, value] : descriptors)
            for (auto at = resolved.find(name); at != std::string::npos; at = resolved.find(name))
                resolved.replace(at, name.size(), value);
        const std::regex described("^[0-9]+ +" + resolved);
        std::vector<const TracedCall*> matching;
        for (const TracedCall& call : calls)
            if (std::regex_search(call.line, described)) matching.push_back(&call);
        if (matching.size() != 1)
            return std::to_string(matching.size()) + " calls match " + resolved;
        if (matching[0] != selected)
            return "it selects " + (selected ? selected->line : std::string("no call")) +
                   "\ninstead of " + matching[0]->line;
        return "";
    };
}

// The nth call of its name in the first query that the point picks.
Aim queryCall(const QueryPoint& point, int nth = 1) {
    return [=](const std::vector<TracedCall>& calls, const TracedCall* selected) -> std::string {
        if (selected == nullptr) return "it selects no call";
        if (selected->querySequence <= 0 || !point.isQuery(*selected))
            return "it selects " + selected->line + "\noutside the " + point.description;
        for (const TracedCall& call : calls)
            if (call.querySequence > 0 && point.isQuery(call) &&
                call.querySequence != selected->querySequence)
                return "it selects " + selected->line + "\nin a later " + point.description;
            else if (call.querySequence == selected->querySequence)
                break;
        int before = 0;
        for (const TracedCall& call : calls)
            if (&call != selected && call.querySequence == selected->querySequence &&
                call.name == selected->name && call.ordinal < selected->ordinal)
                ++before;
        if (before + 1 != nth)
            return "it selects call " + std::to_string(before + 1) + " of its name in the " +
                   point.description + ", not call " + std::to_string(nth);
        return "";
    };
}

// A call the undisturbed run never makes.
Aim unseen() {
    return [](const std::vector<TracedCall>&, const TracedCall* selected) -> std::string {
        return selected == nullptr ? "" : "it selects " + selected->line;
    };
}

struct Injection {
    std::string call;
    std::string fault; // "error=ENOMEM", "retval=0"
    Locator where;
    Aim aim;
};

// An injection at the nth call of `call` in the first query that the point picks.
Injection atQuery(const std::string& call, const std::string& fault, const QueryPoint& point,
                  int nth = 1) {
    return {call, fault, inQuery(call, point, nth), queryCall(point, nth)};
}

// A topology with the report of an undisturbed run in it.
struct Topology {
    std::string setup;
    std::string undisturbed;
};
const Topology kBlue{kTopology, kFull};

// a-decoy holds near, whose parent index is veth0's, but whose other end is far in c-third:
// only b-peer's veth1 has its other end in the starting namespace, and only the namespace
// id tells the two apart.
const Topology kDecoy{
    "ip link add veth0 index 2 address 02:00:00:00:00:01 type veth peer name veth1 index 3\n"
    "ip netns add a-decoy\n"
    "ip netns add b-peer\n"
    "ip netns add c-third\n"
    "ip link set veth1 netns b-peer\n"
    "ip -n c-third link add far index 2 type veth peer name near index 7\n"
    "ip -n c-third link set near netns a-decoy\n",
    "lo   65536 DOWN\n"
    "\n"
    "veth0  02:00:00:00:00:01 1500 DOWN\n"
    "   Veth interface\n"
    "   Peer in namespace: b-peer as veth1\n"
    "   Interfaces in namespace: b-peer\n"
    "     lo DOWN\n"
    "     veth1 DOWN\n"
    "\n"
    "Routes in main namespace:\n"
    "\n"};

struct FaultCase {
    std::string name;
    std::vector<Injection> injections;
    std::string out;
    int exitStatus;
    const Topology* topology = &kBlue;
};

std::vector<FaultCase> faultCases() {
    std::vector<FaultCase> cases;

    // Each call of the exchange, failed at five points of the run.
    struct ExchangeCall {
        std::string call;
        std::string error;
        std::string text;
    };
    const ExchangeCall exchangeCalls[] = {
        {"socket", "EMFILE", "too many open files"},
        {"fcntl", "EACCES", "permission denied"},
        {"bind", "EADDRINUSE", "address already in use"},
        {"sendto", "ENOBUFS", "no buffer space available"},
        {"getsockname", "ENOTSOCK", "socket operation on non-socket"},
        {"recvfrom", "ENOMEM", "cannot allocate memory"},
    };
    for (const ExchangeCall& e : exchangeCalls) {
        const Injection at[] = {
            atQuery(e.call, "error=" + e.error, kFirstQuery),
            atQuery(e.call, "error=" + e.error, kAddressDump),
            atQuery(e.call, "error=" + e.error, kInsideNamespace),
            atQuery(e.call, "error=" + e.error, kRouteDump),
            atQuery(e.call, "error=" + e.error, kLinkLookup),
        };
        cases.push_back({e.call + "_" + kFirstQuery.description,
                         {at[0]},
                         "Error listing links: " + e.text + "\n",
                         1});
        // Not asked again (only an interrupted dump is), and what it left out makes status 1.
        cases.push_back(
            {e.call + "_" + kAddressDump.description, {at[1]}, report({.loAddress = ""}), 1});
        cases.push_back({e.call + "_" + kInsideNamespace.description,
                         {at[2]},
                         report({.block = kNotFound}),
                         1});
        cases.push_back(
            {e.call + "_" + kRouteDump.description, {at[3]}, report({.mainRoutes = ""}), 1});
        cases.push_back({e.call + "_" + kLinkLookup.description,
                         {at[4]},
                         report({.mainRoutes = "  10.9.0.0/16 via 10.200.1.2 \n"
                                               "  10.200.1.0/24  dev veth0\n"}),
                         1});
    }

    // The other queries inside the named namespace. Without the namespace id no veth there
    // is taken for the peer: the index alone would as well match a decoy's.
    cases.push_back({"socket_" + kNamespaceId.description,
                     {atQuery("socket", "error=EMFILE", kNamespaceId)},
                     report({.block = kNotFound}),
                     1});
    // The first id query is a-decoy's: the search goes on to b-peer, whose own id query
    // answers, and the decoy is never named.
    cases.push_back({"sendto_" + kNamespaceId.description + "_beside_a_decoy",
                     {atQuery("sendto", "error=ENOBUFS", kNamespaceId)},
                     kDecoy.undisturbed,
                     1,
                     &kDecoy});
    cases.push_back({"recvfrom_" + kPeerAddresses.description,
                     {atQuery("recvfrom", "error=ENOMEM", kPeerAddresses)},
                     report({.block = kPeer + kInterfaces + kNamespaceRoutes}),
                     1});
    cases.push_back({"bind_" + kNamespaceRouteDump.description,
                     {atQuery("bind", "error=EADDRINUSE", kNamespaceRouteDump)},
                     report({.block = kPeer + kPeerAddress + kInterfaces}),
                     1});
    cases.push_back({"getsockname_" + kNamespaceLookup.description,
                     {atQuery("getsockname", "error=ENOTSOCK", kNamespaceLookup)},
                     report({.block = kPeer + kPeerAddress + kInterfaces +
                                      "   Routes in namespace: blue\n"
                                      "     10.200.1.0/24  \n"}),
                     1});
    // Strict checking refused on an address query's socket: that query asks for the whole dump
    // and keeps its link's addresses itself, with nothing said.
    cases.push_back({"setsockopt_" + kAddressDump.description,
                     {atQuery("setsockopt", "error=ENOPROTOOPT", kAddressDump)},
                     kFull,
                     0});
    cases.push_back({"setsockopt_" + kPeerAddresses.description,
                     {atQuery("setsockopt", "error=EINVAL", kPeerAddresses)},
                     kFull,
                     0});
    // The second datagram of the link dump (its NLMSG_DONE): what came before is dropped.
    cases.push_back({"recvfrom_second_datagram_of_first_query",
                     {atQuery("recvfrom", "error=ENOMEM", kFirstQuery, 2)},
                     "Error listing links: cannot allocate memory\n",
                     1});

    // Interrupted and would-block calls are asked again; a wait that fails or times out fails
    // the query. Only these reach poll: the kernel has every reply queued before the receive.
    cases.push_back(
        {"recvfrom_interrupted", {atQuery("recvfrom", "error=EINTR", kFirstQuery)}, kFull, 0});
    cases.push_back(
        {"sendto_interrupted", {atQuery("sendto", "error=EINTR", kRouteDump)}, kFull, 0});
    cases.push_back({"recvfrom_would_block_then_poll",
                     {atQuery("recvfrom", "error=EAGAIN", kFirstQuery)},
                     kFull,
                     0});
    cases.push_back({"sendto_would_block_then_poll",
                     {atQuery("sendto", "error=EAGAIN", kAddressDump)},
                     kFull,
                     0});
    cases.push_back({"poll_interrupted",
                     {atQuery("recvfrom", "error=EAGAIN", kInsideNamespace),
                      {"poll", "error=EINTR", firstUnseen("poll"), unseen()}},
                     kFull,
                     0});
    cases.push_back({"poll_fails_in_" + kAddressDump.description,
                     {atQuery("recvfrom", "error=EAGAIN", kAddressDump),
                      {"poll", "error=ENOMEM", firstUnseen("poll"), unseen()}},
                     report({.loAddress = ""}),
                     1});
    cases.push_back({"poll_times_out_in_" + kFirstQuery.description,
                     {atQuery("recvfrom", "error=EAGAIN", kFirstQuery),
                      {"poll", "retval=0", firstUnseen("poll"), unseen()}},
                     "Error listing links: resource temporarily unavailable\n",
                     1});
    cases.push_back({"poll_times_out_sending_" + kRouteDump.description,
                     {atQuery("sendto", "error=EAGAIN", kRouteDump),
                      {"poll", "retval=0", firstUnseen("poll"), unseen()}},
                     report({.mainRoutes = ""}),
                     1});

    // The namespace files and the directory of named namespaces. A directory that cannot be
    // read says so in a line of its own, and an entry that cannot be opened or entered is no
    // namespace the run can look into: neither changes the status unless the run ran out.
    cases.push_back({"openat_current_namespace",
                     {{"openat", "error=EACCES", withText("openat", "/ns/net\""),
                       lineIs(R"re(openat\(-100, "/proc/thread-self/ns/net", )re")}},
                     "Error getting current namespace: permission denied\n",
                     1});
    cases.push_back({"openat_current_namespace_no_descriptors",
                     {{"openat", "error=EMFILE", withText("openat", "/ns/net\""),
                       lineIs(R"re(openat\(-100, "/proc/thread-self/ns/net", )re")}},
                     "Error getting current namespace: too many open files\n",
                     1});
    // Each call that lists the directory, failed: the block says the directory could not be
    // scanned. Only running out could hide the peer and is a loss.
    struct ListingCall {
        std::string name;
        std::string call;
        Locator at;
        Aim aim;
    };
    const ListingCall openDirectory{"openat_namespace_directory", "openat",
                                    withText("openat", "\"/var/run/netns/\""),
                                    lineIs(R"re(openat\(-100, "/var/run/netns/", )re")};
    const ListingCall statDirectory{"fstat_of_namespace_directory", "newfstatat",
                                    after("newfstatat", "\"/var/run/netns/\""),
                                    lineIs(R"re(newfstatat\({dir}, "", )re")};
    const ListingCall firstRead{"getdents64_first_read", "getdents64",
                                withText("getdents64", "", 1),
                                lineIs(R"re(getdents64\({dir}, .*\) += [1-9])re")};
    const ListingCall lastRead{"getdents64_end_of_directory", "getdents64",
                               withText("getdents64", "", 2),
                               lineIs(R"re(getdents64\({dir}, .*\) += 0$)re")};
    const ListingCall statEntry{
        "lstat_of_entry", "newfstatat", withText("newfstatat", "\"/var/run/netns/blue\""),
        lineIs(R"re(newfstatat\(-100, "/var/run/netns/blue", .*, 0x100\))re")};
    const struct {
        const ListingCall* listing;
        const char* error;
        bool named; // the error is in the case's name, beside others of the same call
        int exitStatus;
    } listingFailures[] = {
        {&openDirectory, "EACCES", false, 0}, {&openDirectory, "EMFILE", true, 1},
        {&openDirectory, "ENFILE", true, 1},  {&openDirectory, "ENOMEM", true, 1},
        {&statDirectory, "EIO", false, 0},    {&firstRead, "EIO", false, 0},
        {&firstRead, "ENOMEM", true, 1},      {&lastRead, "EIO", false, 0},
        {&statEntry, "EACCES", false, 0},     {&statEntry, "ENOMEM", true, 1},
    };
    for (const auto& f : listingFailures)
        cases.push_back(
            {f.listing->name + (f.named ? std::string("_") + f.error : ""),
             {{f.listing->call, std::string("error=") + f.error, f.listing->at, f.listing->aim}},
             report({.block = kScanFailure + kNotFound}),
             f.exitStatus});
    cases.push_back(
        {"lstat_of_vanished_entry",
         {{"newfstatat", "error=ENOENT", withText("newfstatat", "\"/var/run/netns/blue\""),
           lineIs(R"re(newfstatat\(-100, "/var/run/netns/blue", .*, 0x100\))re")}},
         report({.block = kNotFound}),
         0});
    cases.push_back({"openat_of_entry",
                     {{"openat", "error=EACCES", withText("openat", "\"/var/run/netns/blue\""),
                       lineIs(R"re(openat\(-100, "/var/run/netns/blue", )re")}},
                     report({.block = kNotFound}),
                     0});
    // A scan checks origNS with fstatfs, takes its identity with fstat and opens /proc/self/fd;
    // without any of these no entry can be opened. An entry is resolved with O_PATH, found by
    // fstat to be on the namespace file system, then opened for setns through /proc/self/fd.
    cases.push_back(
        {"fstatfs_of_starting_namespace",
         {{"fstatfs", "error=EIO", withText("fstatfs", "", 1), lineIs(R"re(fstatfs\({ns}, )re")}},
         report({.block = kNotFound}),
         0});
    cases.push_back({"fstat_of_starting_namespace",
                     {{"newfstatat", "error=EIO", after("newfstatat", "fstatfs("),
                       lineIs(R"re(newfstatat\({ns}, "", \{st_mode=0100444,)re")}},
                     report({.block = kNotFound}),
                     0});
    // Out of descriptors, the scan could open no entry: the peer is hidden, not absent.
    cases.push_back({"openat_descriptor_directory",
                     {{"openat", "error=EMFILE", withText("openat", "\"/proc/self/fd\""),
                       lineIs(R"re(openat\(-100, "/proc/self/fd", )re")}},
                     report({.block = kNotFound}),
                     1});
    cases.push_back(
        {"fstat_of_entry",
         {{"newfstatat", "error=EIO", after("newfstatat", "openat(-100, \"/var/run/netns/blue\""),
           lineIs(R"re(newfstatat\({entry}, "", )re")}},
         report({.block = kNotFound}),
         0});
    cases.push_back(
        {"openat_reopen_of_entry",
         {{"openat", "error=EACCES", after("openat", "openat(-100, \"/var/run/netns/blue\""),
           lineIs(R"re(openat\({fds}, "{entry}", )re")}},
         report({.block = kNotFound}),
         0});
    cases.push_back(
        {"setns_into_namespace",
         {{"setns", "error=EPERM", withText("setns", "", 1), lineIs(R"re(setns\({reopened}, )re")}},
         report({.block = kNotFound}),
         0});
    cases.push_back(
        {"setns_back_to_start",
         {{"setns", "error=EPERM", withText("setns", "", 2), lineIs(R"re(setns\({ns}, )re")}},
         kLo + kLoAddress + kVeth + kFound +
             "Error returning to the starting namespace: operation not permitted\n",
         1});
    return cases;
}

SandboxRun tracedRun(std::vector<std::string> wrapper, const Topology& topology = kBlue) {
    SandboxRun run;
    run.setup = topology.setup;
    run.leakCheck = false;
    run.wrapper = std::move(wrapper);
    run.timeoutSeconds = kRunSeconds;
    return run;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// With strace writing its record to standard error, anything else there (a sanitizer report,
// a word from the tool) is a line that does not start with the traced pid.
std::string strayStandardError(const std::string& err) {
    std::string stray;
    for (const std::string& line : linesOf(err))
        if (line.empty() || line.find_first_not_of("0123456789") != line.find(' '))
            stray += line + "\n";
    return stray;
}

int injectedCount(const std::string& err) {
    int count = 0;
    for (const std::string& line : linesOf(err))
        if (line.ends_with("(INJECTED)")) ++count;
    return count;
}

void PrintTo(const FaultCase& fault, std::ostream* os) {
    *os << fault.name;
}

class FaultInjectionBaseline : public SandboxTest {
protected:
    FaultInjectionBaseline() : SandboxTest(kTracedByStrace) {}
};

class FaultInjection : public SandboxTestWithParam<FaultCase> {
protected:
    FaultInjection() : SandboxTestWithParam(kTracedByStrace) {}
};

#define REQUIRE_STRACE() REQUIRE_TOOL(strace_, "strace")

TEST_F(FaultInjectionBaseline, UndisturbedRunUnderStracePrintsTheWholeReport) {
    REQUIRE_STRACE();
    const SandboxResult result =
        runInSandbox(tracedRun({strace_, "-f", "-X", "raw", "-o", "/dev/stderr", "-e",
                                std::string("trace=") + kTracedCalls}));
    ASSERT_TRUE(result.ready);
    EXPECT_EQ(result.out, kFull) << describe(result);
    EXPECT_EQ(result.exitStatus, 0) << describe(result);
    EXPECT_EQ(strayStandardError(result.err), "");
    EXPECT_EQ(countCalls(parseTrace(result.err), "poll"), 0)
        << "a receive had to wait: the poll cases no longer start from an undisturbed run";
}

TEST_P(FaultInjection, PrintsExactlyWhatTheFailureRulesGive) {
    REQUIRE_STRACE();
    const FaultCase& fault = GetParam();

    const Topology& topology = *fault.topology;
    const SandboxResult baseline =
        runInSandbox(tracedRun({strace_, "-f", "-X", "raw", "-o", "/dev/stderr", "-e",
                                std::string("trace=") + kTracedCalls},
                               topology));
    ASSERT_TRUE(baseline.ready);
    ASSERT_EQ(baseline.out, topology.undisturbed) << describe(baseline);
    const std::vector<TracedCall> calls = parseTrace(baseline.err);

    std::vector<std::string> wrapper = {strace_, "-f", "-o", "/dev/stderr"};
    std::string traced = "trace=";
    for (const Injection& injection : fault.injections) {
        const std::optional<int> ordinal = injection.where(calls);
        ASSERT_TRUE(ordinal.has_value())
            << "no " << injection.call << " call at that point of the run:\n"
            << baseline.err;
        // The locator must hit the call the case is named for, or the case proves another.
        const TracedCall* selected = nullptr;
        for (const TracedCall& call : calls)
            if (call.name == injection.call && call.ordinal == *ordinal) selected = &call;
        ASSERT_TRUE(injection.aim) << "the injection does not say what call it aims at";
        const std::string missed = injection.aim(calls, selected);
        ASSERT_EQ(missed, "") << "the locator of " << injection.call
                              << " misses the call the case is named for:\n"
                              << missed << "\n"
                              << baseline.err;
        wrapper.insert(wrapper.end(), {"-e", "inject=" + injection.call + ":" + injection.fault +
                                                 ":when=" + std::to_string(*ordinal)});
        if (traced.size() > 6) traced += ",";
        traced += injection.call;
    }
    wrapper.insert(wrapper.end(), {"-e", traced});

    const SandboxResult result = runInSandbox(tracedRun(wrapper, topology));
    ASSERT_TRUE(result.ready);
    EXPECT_FALSE(result.timedOut) << describe(result);
    EXPECT_EQ(result.signal, 0) << describe(result);
    EXPECT_EQ(result.out, fault.out) << describe(result);
    EXPECT_EQ(result.exitStatus, fault.exitStatus) << describe(result);
    EXPECT_EQ(injectedCount(result.err), static_cast<int>(fault.injections.size()))
        << "the fault did not land where it was meant to\n"
        << describe(result);
    EXPECT_EQ(strayStandardError(result.err), "");
}

INSTANTIATE_TEST_SUITE_P(EveryCall, FaultInjection, ::testing::ValuesIn(faultCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             return info.param.name;
                         });

} // namespace
