#!/usr/bin/env bash
# Scale benchmark of netinv against the iproute2 commands that show the same facts.
#
#   sudo bench/run.sh            # every scenario, 5 alternating runs each
#   BENCH_RUNS=9 bench/run.sh    # more runs
#   BENCH_ONLY="links:10 veth:10" bench/run.sh
#   BENCH_NETINV=/path/netinv bench/run.sh              # that binary instead of a fresh build
#   BENCH_NETINV_BEFORE=/path/old/netinv bench/run.sh   # and an older one, in the same rounds
#   BENCH_FLOOR=/path/floor.c bench/run.sh              # and the floor program, built with cc -O2
#   BENCH_CALLGRIND=1 bench/run.sh                      # and user-space instructions (callgrind)
#
# With BENCH_NETINV_BEFORE, every round runs the older binary, netinv and iproute2 one after
# the other, so that both binaries meet the same load from whatever else the machine runs
# (two runs of the whole bench, one after the other, do not), and the table gains the older
# binary's medians, the ratios netinv / older of the median wall time and of the CPU time
# summed over all runs, and whether both printed the same report.
#
# Each scenario is built with `ip -batch` in a private network and mount namespace with its
# own tmpfs on /run, so the host's links, routes and named namespaces are never touched.
# Results go to build/bench/ (results.tsv, table.md, growth.md, strace logs); after a run of
# every kind bench/plot.sh draws bench/wall.png from table.md, and bench/links.png from
# growth.md after a run of at least two link scales.
#
# growth.md puts, for each scenario, the CPU time (user + system from wait4, the mean over the
# runs) beside the median wall time of netinv, of iproute2's commands and, with BENCH_FLOOR,
# of the floor (the least program that makes netinv's system calls), all from the same
# rounds, with the load average of the machine when the scenario started: wall time follows
# the load and the kernel's rtnl lock, which other work on the machine shares; CPU time much
# less so.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${BENCH_OUT:-$root/build/bench}
runs=${BENCH_RUNS:-5}
netinv=${BENCH_NETINV:-$root/build/release/netinv}
before=${BENCH_NETINV_BEFORE:-}
measure=$out/measure
ip=$(command -v ip)
floorSource=${BENCH_FLOOR:-}
floor=$out/floor
callgrind=${BENCH_CALLGRIND:-}
scenarios=${BENCH_ONLY:-"empty:0 links:10 links:100 links:1000 links:2000 links:4000 routes:100 routes:10000 veth:10 veth:50 veth:100 veth:200 veth:400"}

# With BENCH_CALLGRIND=1, each scenario's sandbox also runs netinv (and the older binary and the
# floor, where given) once under callgrind, and instructions.md gives the instructions each
# executed in user space, the whole run from the first instruction of the dynamic loader: the
# one figure that other work on the machine cannot move.

# --- inside the sandbox --------------------------------------------------------------------

buildLinks() { # N bridges, each with one IPv4 address
    local n=$1 i
    for ((i = 1; i <= n; i++)); do
        echo "link add br$i type bridge"
        echo "addr add 10.$((i / 250)).$((i % 250)).1/24 dev br$i"
    done >"$work/build.batch"
    "$ip" -batch "$work/build.batch"
}

buildRoutes() { # R routes in the main table, all on one bridge
    local r=$1 i
    {
        echo "link add rt0 type bridge"
        echo "link set rt0 up"
        echo "addr add 10.0.0.1/8 dev rt0"
        for ((i = 0; i < r; i++)); do
            echo "route add 172.16.$((i / 250)).$((i % 250))/32 dev rt0"
        done
    } >"$work/build.batch"
    "$ip" -batch "$work/build.batch"
}

buildVeths() { # V veths, each peer in its own named namespace with lo, an address, a route
    local v=$1 i ns net
    for ((i = 1; i <= v; i++)); do
        printf -v ns 'ns%04d' "$i"
        net=10.$((200 + i / 250)).$((i % 250)) # a /24 of its own, past 250 veths too
        echo "netns add $ns"
        echo "link add ve$i type veth peer name pe$i netns $ns"
        echo "addr add $net.1/24 dev ve$i"
        echo "link set ve$i up"
    done >"$work/build.batch"
    "$ip" -batch "$work/build.batch"
    for ((i = 1; i <= v; i++)); do
        printf -v ns 'ns%04d' "$i"
        net=10.$((200 + i / 250)).$((i % 250))
        printf '%s\n' "link set lo up" "link set pe$i up" "addr add $net.2/24 dev pe$i" \
            "route add default via $net.1" | "$ip" -n "$ns" -batch -
    done
}

# The longest run of write calls with no socket call between them.
writesPerStretch() {
    awk '/ socket\(/ { run = 0 } / write\(/ { if (++run > most) most = run } END { print most + 0 }' "$1"
}

# Counts by kind from `strace -c` as "name:count,..." in descending order of count.
syscallKinds() {
    awk '$1 ~ /^-/ { body = !body; next }
         body && NF >= 5 && $NF != "total" { print $4, $NF }' "$1" |
        sort -k1,1nr | awk '{ printf "%s%s:%s", (NR > 1 ? "," : ""), $2, $1 } END { print "" }'
}

# The instructions one run of $1 executes in user space, as callgrind counts them.
userInstructions() {
    local record
    record=$(mktemp -d)
    valgrind --tool=callgrind --callgrind-out-file="$record/out" "$1" >/dev/null 2>"$record/log"
    awk '/Collected :/ { print $NF }' "$record/log"
    rm -rf "$record"
}

inside() {
    local kind=$1 size=$2
    work=$(mktemp -d)
    mount -t tmpfs tmpfs /run
    case $kind in
    empty) ;;
    links) buildLinks "$size" ;;
    routes) buildRoutes "$size" ;;
    veth) buildVeths "$size" ;;
    esac

    echo "$netinv" >"$work/netinv.cmds"
    printf '%s\n' "$ip -o link" "$ip -4 -o addr" "$ip -4 route" >"$work/ip.cmds"
    if [[ $kind == veth ]]; then
        local entry ns
        for entry in /run/netns/*; do
            [[ -e $entry ]] || continue # no namespace: the pattern stays as it is
            ns=${entry##*/}
            printf '%s\n' "$ip -n $ns -o link" "$ip -n $ns -4 -o addr" "$ip -n $ns -4 route"
        done >>"$work/ip.cmds"
    fi

    local timing netinvTiming ipTiming beforeTiming="" same="" floorTiming="- - - - - -" load
    local sets=("$work/netinv.cmds" "$work/ip.cmds")
    if [[ -n $before ]]; then
        echo "$before" >"$work/before.cmds"
        sets+=("$work/before.cmds")
    fi
    if [[ -n $floorSource ]]; then
        echo "$floor" >"$work/floor.cmds"
        sets+=("$work/floor.cmds")
    fi
    load=$(cut -d' ' -f1-3 /proc/loadavg | tr ' ' /)
    timing=$("$measure" "$runs" "${sets[@]}")
    netinvTiming=$(sed -n 1p <<<"$timing")
    ipTiming=$(sed -n 2p <<<"$timing")
    if [[ -n $before ]]; then
        beforeTiming=$(sed -n 3p <<<"$timing")
        [[ $("$before" | md5sum) == $("$netinv" | md5sum) ]] && same=yes || same=no
    fi
    [[ -z $floorSource ]] || floorTiming=$(sed -n "${#sets[@]}p" <<<"$timing")
    # kind size | netinv, ip, floor: wall user sys usum ssum rss each | load | older's, or -
    echo "$kind $size $netinvTiming $ipTiming $floorTiming $load ${beforeTiming:-- - - - - -}" \
        >>"$out/growth.tsv"

    if [[ -n $callgrind ]]; then
        local binary counts=""
        for binary in "$netinv" "${before:--}" "${floorSource:+$floor}"; do
            if [[ $binary == - || -z $binary ]]; then
                counts+=" -"
                continue
            fi
            counts+=" $(userInstructions "$binary")"
        done
        echo "$kind $size$counts" >>"$out/instructions.tsv"
    fi

    local log=$out/strace-$kind-$size
    strace -c -f -o "$log.count" "$netinv" >/dev/null
    # Stopped only at the traced calls: a run over hundreds of namespaces makes a million others.
    strace -f --seccomp-bpf -e trace=socket,write -o "$log.order" "$netinv" >/dev/null
    local kinds queries writes stretch
    kinds=$(syscallKinds "$log.count")
    queries=$(grep -c ' socket(AF_NETLINK' "$log.order" || true)
    writes=$(grep -c ' write(' "$log.order" || true)
    stretch=$(writesPerStretch "$log.order")
    "$netinv" | md5sum | cut -c1-8 >"$log.md5"

    # The user/system split of rusage is sampled at the tick, too coarse for a run of a few
    # milliseconds; a profile at 10 kHz gives the share, and where the time goes.
    perf record -q -e cpu-clock -F 10000 -o "$log.perf" -- \
        "$measure" 2 "$work/netinv.cmds" "$work/netinv.cmds" >/dev/null 2>&1
    perf script -i "$log.perf" -F comm,ip,sym,dso 2>/dev/null |
        awk '$1 == "netinv" { $1 = ""; $2 = ""; sub(/^ +/, ""); print }' |
        sort | uniq -c | sort -nr >"$log.profile"
    local share
    share=$(awk '{ all += $1; if ($0 !~ /kernel.kallsyms/) user += $1 }
                 END { printf "%.1f%%", all ? 100 * user / all : 0 }' "$log.profile")

    # kind size | netinv: wall user sys usum ssum rss | ip: wall user sys usum ssum rss |
    # queries writes stretch share kinds | older netinv: wall user sys usum ssum rss | same
    echo "$kind $size $netinvTiming $ipTiming $queries $writes $stretch $share $kinds" \
        "$beforeTiming $same" >>"$out/results.tsv"
    rm -rf "$work"
}

if [[ ${1:-} == --inside ]]; then
    shift
    inside "$@"
    exit
fi

# --- outside --------------------------------------------------------------------------------

[[ $(id -u) == 0 ]] || { echo "bench/run.sh: run as root (it builds namespaces)" >&2; exit 1; }
command -v perf >/dev/null || "$root/tools/apt-install.sh" linux-perf
for tool in strace awk g++ perf; do
    command -v "$tool" >/dev/null || { echo "bench/run.sh: $tool is missing" >&2; exit 1; }
done
command -v gnuplot >/dev/null || "$root/tools/apt-install.sh" gnuplot-nox

mkdir -p "$out"
[[ -n ${BENCH_NOBUILD:-} || -n ${BENCH_NETINV:-} ]] || make -C "$root" build >/dev/null
for binary in "$netinv" $before; do
    [[ -x $binary ]] || { echo "bench/run.sh: $binary is not an executable" >&2; exit 1; }
done
g++ -O2 -std=c++20 -Wall -Wextra -Werror -o "$measure" "$root/bench/measure.cpp"
[[ -z $floorSource ]] || cc -O2 -o "$floor" "$floorSource"
rm -f "$out/results.tsv" "$out/growth.tsv" "$out/instructions.tsv"
[[ -z $callgrind ]] || command -v valgrind >/dev/null || "$root/tools/apt-install.sh" valgrind

# The kernel tears namespaces down in the background; a scenario measured while that runs
# pays for it. Wait until a new sandbox starts about as fast as the first one did.
sandboxStartMs() {
    local start end
    start=$(date +%s%N)
    unshare --net --mount true
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
baseline=$(for _ in 1 2 3 4 5; do sandboxStartMs; done | sort -n | sed -n 3p)
waitForQuietKernel() {
    local tries=0
    while (($(sandboxStartMs) > baseline * 2 + 5 && tries++ < 600)); do sleep 0.1; done
    sleep 0.5
}

for scenario in $scenarios; do
    kind=${scenario%%:*} size=${scenario#*:}
    waitForQuietKernel
    echo "bench: $kind $size" >&2
    unshare --net --mount --propagation private "$0" --inside "$kind" "$size"
done

# --- the table ------------------------------------------------------------------------------

awk -v runs="$runs" -v before="$before" '
function pct(u, s) { return (u + s) > 0 ? sprintf("%.1f%%", 100 * u / (u + s)) : "-" }
BEGIN {
    printf "| scenario | netinv wall ms | user | sys | ip wall ms | user | sys | wall ratio | netinv user share (rusage / profile) | peak RSS KiB | queries | writes (max per stretch) | system calls |"
    if (before != "") printf " older wall ms | user | sys | netinv / older: wall (CPU) | same report |"
    printf "\n|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|"
    if (before != "") printf "---:|---:|---:|---:|---|"
    printf "\n"
}
{
    printf "| %s %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %s / %s | %d | %d | %d (%d) | %s |",
        $1, $2, $3, $4, $5, $9, $10, $11, ($9 > 0 ? $3 / $9 : 0), pct($6, $7), $18, $8,
        $15, $16, $17, $19
    if (before != "")
        printf " %.2f | %.2f | %.2f | %.3f (%s) | %s |", $20, $21, $22, ($20 > 0 ? $3 / $20 : 0),
            ($23 + $24 > 0 ? sprintf("%.3f", ($6 + $7) / ($23 + $24)) : "-"), $26
    printf "\n"
}' "$out/results.tsv" >"$out/table.md"
echo "median of $runs alternating runs; wall ratio = netinv / iproute2" >>"$out/table.md"
[[ -z $before ]] || echo "older = $before, run in the same rounds; netinv = $netinv" >>"$out/table.md"
cat "$out/table.md"

# CPU time = (user + system summed over the runs) / runs, in ms; "-" where not measured.
awk -v runs="$runs" -v before="$before" '
function cpu(u, s) { return u == "-" ? "-" : sprintf("%.1f", (u + s) / runs) }
function wall(w) { return w == "-" ? "-" : sprintf("%.1f", w) }
BEGIN {
    printf "| scenario | netinv wall ms | netinv CPU ms | ip wall ms | ip CPU ms | floor wall ms | floor CPU ms | netinv / ip CPU | netinv / floor CPU | load (1/5/15 min) |"
    if (before != "") printf " older wall ms | older CPU ms |"
    printf "\n|---|---:|---:|---:|---:|---:|---:|---:|---:|---|"
    if (before != "") printf "---:|---:|"
    printf "\n"
}
{
    n = ($6 + $7) / runs; i = ($12 + $13) / runs
    f = $18 == "-" ? "-" : ($18 + $19) / runs
    printf "| %s %s | %s | %s | %s | %s | %s | %s | %.2f | %s | %s |", $1, $2, wall($3), cpu($6, $7),
        wall($9), cpu($12, $13), wall($15), cpu($18, $19), (i > 0 ? n / i : 0),
        (f == "-" || f == 0 ? "-" : sprintf("%.2f", n / f)), $21
    if (before != "") printf " %s | %s |", wall($22), cpu($25, $26)
    printf "\n"
}' "$out/growth.tsv" >"$out/growth.md"
echo "CPU = user + system from wait4, mean of $runs runs; wall = median; same rounds for every column" >>"$out/growth.md"
cat "$out/growth.md"

if [[ -n $callgrind ]]; then
    awk -v before="$before" -v floor="$floorSource" '
    function ratio(a, b) { return (a == "-" || b == "-" || b == 0) ? "-" : sprintf("%.2f", a / b) }
    BEGIN {
        printf "| scenario | netinv |"
        if (before != "") printf " older |"
        if (floor != "") printf " floor | netinv / floor |"
        printf "\n|---|---:|"
        if (before != "") printf "---:|"
        if (floor != "") printf "---:|---:|"
        printf "\n"
    }
    {
        printf "| %s %s | %s |", $1, $2, $3
        if (before != "") printf " %s |", $4
        if (floor != "") printf " %s | %s |", $5, ratio($3, $5)
        printf "\n"
    }' "$out/instructions.tsv" >"$out/instructions.md"
    echo "user-space instructions of one run (callgrind), each binary in the same sandbox" \
        >>"$out/instructions.md"
    cat "$out/instructions.md"
fi

# --- the plot ---------------------------------------------------------------------------------

# Drawn from the table, and only from a run of every kind: a partial run's rows belong in
# bench/README.md first, and `bench/plot.sh` then draws the picture from there.
if (for kind in links routes veth; do grep -q "^| $kind " "$out/table.md" || exit 1; done); then
    "$root/bench/plot.sh" "$out/table.md" "$root/bench/wall.png"
else
    echo "bench: not every kind was run, so bench/wall.png is left alone;" \
        "once these rows are in bench/README.md, bench/plot.sh draws it from there" >&2
fi
if (($(grep -c '^| links ' "$out/growth.md") >= 2)); then
    "$root/bench/plot.sh" --links "$out/growth.md" "$root/bench/links.png"
fi
