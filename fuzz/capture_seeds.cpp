// Asks the kernel the queries netinv makes and stores its replies as seed inputs for the
// fuzz targets. Run by capture_seeds.sh inside a private network namespace; not part of CI.
//
// Decoder seeds hold the data messages of a reply, nlmsghdr and all, back to back. Reply
// seeds hold the exchange's rules and every datagram as received, in reply_input.hpp's form.
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/net_namespace.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Buffer = std::vector<unsigned char>;

// The reason comes from errno, so this has to be called straight after the failing call, before
// another one can overwrite it.
[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "capture_seeds: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

// Appends the bytes of `value` as they lie in memory, in host byte order and with no alignment
// added, so T has to be trivially copyable and the caller has to pad.
template <class T> void put(Buffer& out, const T& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// The 4-byte header and 4-byte value give a length of 8, already a multiple of 4, so no padding
// follows. The body must itself end on a 4-byte boundary before the call.
void putAttribute(Buffer& body, std::uint16_t type, std::uint32_t value) {
    put(body, nlattr{static_cast<std::uint16_t>(NLA_HDRLEN + sizeof value), type});
    put(body, value);
}

struct Exchange {
    std::uint32_t sequence = 0;
    std::uint32_t portId = 0;
    std::vector<Buffer> datagrams;
};

// Sends one request on a socket of its own and blocks until the reply is over. A failing system
// call ends the program, so a caller never sees a partial exchange; an error reply from the kernel
// is an ordinary result and is kept.
Exchange ask(std::uint16_t type, std::uint16_t flags, const Buffer& body) {
    static std::uint32_t sequence = 1000;
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) die("socket");
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) < 0) die("bind");
    socklen_t length = sizeof local;
    // bind was given port id 0, which lets the kernel choose one. It is read back here because the
    // reply seeds record it among their rules.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) < 0) die("getsockname");

    // The counter is raised before use: the first exchange carries 1001, the next 1002.
    Exchange exchange{++sequence, local.nl_pid, {}};
    Buffer wire;
    // The length covers header and body: a link request has 16 + 16 + 8 = 40 bytes.
    put(wire, nlmsghdr{static_cast<std::uint32_t>(NLMSG_HDRLEN + body.size()), type, flags,
                       exchange.sequence, 0});
    wire.insert(wire.end(), body.begin(), body.end());
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, wire.data(), wire.size(), 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) < 0)
        die("sendto");

    static std::array<unsigned char, 65536> buffer;
    for (bool finished = false; !finished;) {
        const ssize_t received = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (received < 0) die("recv");
        // Stored whole before its messages are looked at, so the message that ends the reply is
        // part of the seed too.
        exchange.datagrams.emplace_back(buffer.begin(), buffer.begin() + received);
        for (std::size_t at = 0; at + NLMSG_HDRLEN <= std::size_t(received);) {
            nlmsghdr header;
            std::memcpy(&header, buffer.data() + at, sizeof header);
            // A dump comes as messages flagged NLM_F_MULTI and closes with NLMSG_DONE; a single
            // answer lacks the flag and an error or acknowledgement is NLMSG_ERROR. Without these
            // last two cases the next recv could wait forever.
            if (header.nlmsg_type == NLMSG_DONE || header.nlmsg_type == NLMSG_ERROR ||
                !(header.nlmsg_flags & NLM_F_MULTI))
                finished = true;
            // A length of 0 would leave `at` where it is, and the walk would never end.
            if (header.nlmsg_len < NLMSG_HDRLEN) break;
            at += NLMSG_ALIGN(header.nlmsg_len);
        }
    }
    ::close(fd);
    return exchange;
}

// fopen creates the file but not its directory, so the subdirectories of the corpus have to exist
// already. A seed of the same name is replaced.
void write(const std::string& path, const Buffer& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) die(path);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) die(path);
    std::fclose(file);
}

// The messages of one type, back to back; `only` picks the n-th of them (from 0) alone.
Buffer messagesOf(const Exchange& exchange, std::uint16_t type, int only = -1) {
    Buffer out;
    int seen = 0;
    for (const Buffer& datagram : exchange.datagrams) {
        for (std::size_t at = 0; at + NLMSG_HDRLEN <= datagram.size();) {
            nlmsghdr header;
            std::memcpy(&header, datagram.data() + at, sizeof header);
            if (header.nlmsg_len < NLMSG_HDRLEN) break;
            // `seen` advances only on messages of the wanted type. With `only` = 1, the first
            // match compares 0 and is passed over, the second compares 1 and is copied, and later
            // ones no longer match. The copy includes the padding, so the next message starts
            // aligned: a length of 45 takes 48 bytes.
            if (header.nlmsg_type == type && (only < 0 || seen++ == only))
                out.insert(out.end(), datagram.begin() + at,
                           datagram.begin() + at + NLMSG_ALIGN(header.nlmsg_len));
            at += NLMSG_ALIGN(header.nlmsg_len);
        }
    }
    return out;
}

// Rules, then each datagram as a 16-bit length, the sender's port id byte and its bytes.
Buffer replyInput(const Exchange& exchange, int expectedType) {
    Buffer out;
    // These four values take 4 + 4 + 2 + 1 = 11 bytes with no gaps, at the offsets 0, 4, 8 and 10
    // where parseReplyInput reads them. A negative `expectedType` clears the last byte, and the
    // type is then ignored.
    put(out, exchange.sequence);
    put(out, exchange.portId);
    put(out, static_cast<std::uint16_t>(expectedType < 0 ? 0 : expectedType));
    put(out, static_cast<std::uint8_t>(expectedType < 0 ? 0 : 1));
    for (const Buffer& datagram : exchange.datagrams) {
        put(out, static_cast<std::uint16_t>(datagram.size()));
        // The kernel's own port id is 0, and ask talks only to the kernel.
        put(out, std::uint8_t{0});
        out.insert(out.end(), datagram.begin(), datagram.end());
    }
    return out;
}

// Index 0 names no link and serves the dump; a positive index selects the one link asked for.
Buffer linkBody(std::int32_t index) {
    Buffer body;
    ifinfomsg header{};
    header.ifi_family = AF_UNSPEC;
    header.ifi_index = index;
    put(body, header);
    putAttribute(body, IFLA_EXT_MASK, RTEXT_FILTER_VF | RTEXT_FILTER_SKIP_STATS);
    return body;
}

// Apart from the family the header stays zero, so nothing else narrows the dump. Header cannot be
// deduced from the argument and has to be named by the caller.
template <class Header> Buffer familyBody(unsigned char family) {
    Buffer body;
    Header header{};
    std::memcpy(&header, &family, 1); // every family header starts with its family byte
    put(body, header);
    return body;
}

// The attribute holds just the descriptor's number, which the kernel looks up in this process when
// it handles the request. The file therefore has to be still open when ask sends the body, and
// stays so until the program exits.
Buffer namespaceIdBody(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) die(path);
    Buffer body;
    put(body, rtgenmsg{AF_UNSPEC});
    // rtgenmsg is a single byte; growing the body to 4 puts the attribute on the boundary where
    // the kernel looks for it.
    body.resize(NLMSG_ALIGN(sizeof(rtgenmsg)));
    putAttribute(body, NETNSA_FD, static_cast<std::uint32_t>(fd));
    return body;
}

} // namespace

// capture_seeds CORPUS_DIR INDEX_OF_A_LINK NAMESPACE_WITH_ID NAMESPACE_WITHOUT_ID
int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: capture_seeds DIR LINK_INDEX NETNS_WITH_ID NETNS_NO_ID\n");
        return 2;
    }
    const std::string dir = argv[1];
    const auto index = static_cast<std::int32_t>(std::atoi(argv[2]));
    constexpr std::uint16_t dump = NLM_F_REQUEST | NLM_F_DUMP;

    const Exchange links = ask(RTM_GETLINK, dump, linkBody(0));
    write(dir + "/link/dump", messagesOf(links, RTM_NEWLINK));
    // If the dump holds fewer than four links, messagesOf returns nothing for the remaining
    // numbers and their files are empty.
    for (int i = 0; i < 4; ++i)
        write(dir + "/link/one-" + std::to_string(i), messagesOf(links, RTM_NEWLINK, i));
    write(dir + "/reply/link-dump", replyInput(links, RTM_NEWLINK));

    const Exchange one = ask(RTM_GETLINK, NLM_F_REQUEST | NLM_F_ACK, linkBody(index));
    write(dir + "/reply/link-by-index", replyInput(one, -1));
    // As long as no link has this index, the kernel answers with NLMSG_ERROR, which gives the
    // reply target a failure to start from.
    const Exchange missing = ask(RTM_GETLINK, NLM_F_REQUEST | NLM_F_ACK, linkBody(999999));
    write(dir + "/reply/link-missing", replyInput(missing, -1));

    const Exchange addresses = ask(RTM_GETADDR, dump, familyBody<ifaddrmsg>(AF_INET));
    write(dir + "/address/ipv4-dump", messagesOf(addresses, RTM_NEWADDR));
    write(dir + "/reply/address-dump", replyInput(addresses, RTM_NEWADDR));
    const Exchange allAddresses = ask(RTM_GETADDR, dump, familyBody<ifaddrmsg>(AF_UNSPEC));
    write(dir + "/address/any-family-dump", messagesOf(allAddresses, RTM_NEWADDR));

    const Exchange routes = ask(RTM_GETROUTE, dump, familyBody<rtmsg>(AF_INET));
    write(dir + "/route/ipv4-dump", messagesOf(routes, RTM_NEWROUTE));
    write(dir + "/reply/route-dump", replyInput(routes, RTM_NEWROUTE));
    const Exchange allRoutes = ask(RTM_GETROUTE, dump, familyBody<rtmsg>(AF_UNSPEC));
    write(dir + "/route/any-family-dump", messagesOf(allRoutes, RTM_NEWROUTE));

    const Exchange assigned = ask(RTM_GETNSID, NLM_F_REQUEST, namespaceIdBody(argv[3]));
    write(dir + "/namespace_id/assigned", messagesOf(assigned, RTM_NEWNSID));
    write(dir + "/reply/namespace-id", replyInput(assigned, RTM_NEWNSID));
    // The kernel answers for a namespace without an id as well, with an RTM_NEWNSID message whose
    // id is -1, so messagesOf finds a message here too.
    const Exchange unassigned = ask(RTM_GETNSID, NLM_F_REQUEST, namespaceIdBody(argv[4]));
    write(dir + "/namespace_id/not-assigned", messagesOf(unassigned, RTM_NEWNSID));
    return 0;
}
