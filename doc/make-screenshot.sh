#!/usr/bin/env bash
# Makes doc/report.png, the README's picture of a coloured report: builds the release
# tool, sets up a small topology in a private network and mount namespace (nothing of
# the host is touched), runs the tool there on a pseudo-terminal to capture the bytes it
# really writes, turns them into HTML and screenshots the page with headless chromium.
# Needs root (namespaces, and apt-get for chromium when it is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

[[ $(id -u) -eq 0 ]] || { echo "make-screenshot: run as root" >&2; exit 1; }
need=()
command -v chromium >/dev/null || need+=(chromium)
command -v python3 >/dev/null || need+=(python3)
command -v ip >/dev/null || need+=(iproute2)
command -v script >/dev/null || need+=(bsdutils)
fc-list 2>/dev/null | grep -q 'DejaVu Sans Mono' || need+=(fonts-dejavu-core)
if ((${#need[@]})); then
    bash tools/apt-install.sh "${need[@]}"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{ cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release &&
    cmake --build build/release -j "$(nproc)"; } >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; echo "make-screenshot: the release build failed" >&2; exit 1; }
netinv=$root/build/release/netinv

# The topology of the README's sample: a loopback, an Ethernet-like link with a default
# route (a bridge, since kernels may lack the dummy driver), and a veth whose peer lives
# in the named namespace blue. A tmpfs over /run keeps /var/run/netns/ private here.
cat >"$work/topology.sh" <<'TOPOLOGY'
set -euo pipefail
mount -t tmpfs tmpfs /run
ip link set lo up
ip link add eth0 address 52:54:00:12:34:56 type bridge
ip addr add 192.168.1.10/24 dev eth0
ip link set eth0 up
ip route add default via 192.168.1.1 dev eth0
ip netns add blue
ip link add veth0 address 9a:3c:11:20:5e:01 type veth peer name veth1 netns blue
ip addr add 10.200.1.1/24 dev veth0
ip link set veth0 up
ip -n blue addr add 10.200.1.2/24 dev veth1
ip -n blue link set veth1 up
# A clean environment, so that only the terminal decides the colour level.
exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=xterm-256color \
    script -qefc "$NETINV" /dev/null
TOPOLOGY
NETINV=$netinv unshare --net --mount --propagation private bash "$work/topology.sh" \
    </dev/null >"$work/report.ansi"
grep -q $'\e\\[' "$work/report.ansi" || { echo "make-screenshot: the capture holds no colour" >&2; exit 1; }

python3 doc/ansi2html.py "$work/report.ansi" '# netinv' >"$work/report.html"

# Size the window to the text: 14px DejaVu Sans Mono advances about 8.43px a column and
# the page's line height is 1.35; the padding is 16px by 20px, and a little to spare.
lines=$(($(sed -e 's/\r$//' "$work/report.ansi" | sed -e '/^$/{$d}' | wc -l) + 1))
columns=$(sed -e 's/\x1b\[[0-9;]*m//g; s/\r$//' "$work/report.ansi" | awk '{ n = length($0); if (n > m) m = n } END { print m }')
width=$(awk -v c="$columns" 'BEGIN { w = int(c * 8.43 + 40 + 60); print (w < 480 ? 480 : w) }')
height=$(awk -v l="$lines" 'BEGIN { print int(l * 14 * 1.35 + 32 + 8.999) }')

flags=(--headless --disable-gpu --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --hide-scrollbars
       --user-data-dir="$work/profile" --window-size="$width,$height"
       --screenshot="$root/doc/report.png")
[[ $(id -u) -ne 0 ]] || flags+=(--no-sandbox)
chromium "${flags[@]}" "file://$work/report.html" >"$work/chromium.log" 2>&1 ||
    { cat "$work/chromium.log" >&2; exit 1; }
[[ -s doc/report.png ]] || { cat "$work/chromium.log" >&2; exit 1; }
echo "make-screenshot: wrote doc/report.png (${width}x${height}) from this capture:"
sed -e 's/\x1b\[[0-9;]*m//g; s/\r$//' "$work/report.ansi"
