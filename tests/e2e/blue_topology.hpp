#pragma once

#include <string>

// The smallest host with a found peer, shared by the cases that disturb the search for it:
// veth0 in the starting namespace, its peer veth1 in the named namespace blue, an address
// on each end.
inline constexpr const char* kBlueTopology = R"(
set -e
ip link set lo up
ip netns add blue
ip link add veth0 address 02:00:00:00:00:01 type veth peer name veth1 address 02:00:00:00:00:02 netns blue
ip addr add 10.200.1.1/24 dev veth0
ip link set veth0 up
ip -n blue addr add 10.200.1.2/24 dev veth1
ip -n blue link set veth1 up
)";

// The same with a main route through the peer, so that the route lines name a gateway.
inline constexpr const char* kBlueRoute = "ip route add 10.9.0.0/16 via 10.200.1.2\n";

// What every report of this topology starts with: lo, and veth0 up to its block.
inline const std::string kBlueHead = "lo   65536 UP\n"
                                     "   127.0.0.1/8\n"
                                     "\n"
                                     "veth0  02:00:00:00:00:01 1500 UP\n"
                                     "   10.200.1.1/24\n"
                                     "   Veth interface\n";

// veth0's block when the search finds its peer in blue.
inline const std::string kBlueFound = "   Peer in namespace: blue as veth1\n"
                                      "      10.200.1.2/24\n"
                                      "   Interfaces in namespace: blue\n"
                                      "     lo DOWN\n"
                                      "     veth1 UP\n"
                                      "        10.200.1.2/24\n"
                                      "   Routes in namespace: blue\n"
                                      "     10.200.1.0/24  dev veth1\n";
