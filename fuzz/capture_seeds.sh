#!/usr/bin/env bash
# Regenerates fuzz/corpus/ from real kernel replies. It builds a few links, addresses, routes
# and two named namespaces inside a private network and mount namespace (the host's own
# network is never touched), then stores what the kernel answers. Needs root and iproute2.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/capture"
mkdir -p "$build"
g++ -std=c++23 -O1 -Wall -Wextra -Wpedantic -Werror "$root/fuzz/capture_seeds.cpp" \
    -o "$build/capture_seeds"

if [[ "${1:-}" != --inside ]]; then
    exec unshare --mount --net --propagation private "$0" --inside
fi

corpus="$root/fuzz/corpus"
rm -rf "$corpus"
mkdir -p "$corpus"/{link,address,route,namespace_id,reply}
mkdir -p /run/netns
mount -t tmpfs netinv-seeds /run/netns

ip link set lo up
ip link add wan0 type veth peer name wan1
ip link set wan0 address 02:00:00:00:00:01 mtu 1400 up
ip link set wan1 up
ip addr add 192.0.2.1/24 dev wan0
ip addr add 198.51.100.1 peer 198.51.100.2/32 dev wan0
ip addr add 2001:db8::1/64 dev wan0 nodad
ip route add 203.0.113.0/24 via 192.0.2.254 dev wan0
ip route add default via 192.0.2.254
ip route add 233.252.0.0/24 dev wan0 table 100
ip netns add inner
ip netns add lonely
ip link add veth0 type veth peer name veth1 netns inner
ip link set veth0 up
ip link add "$(printf 'e\033[1mx')" type bridge

"$build/capture_seeds" "$corpus" "$(ip -o link show wan0 | cut -d: -f1)" /run/netns/inner \
    /run/netns/lonely
find "$corpus" -type f | sort | xargs ls -l | awk '{print $5, $9}'
