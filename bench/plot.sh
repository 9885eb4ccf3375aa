#!/usr/bin/env bash
# Draws bench/wall.png from a results table as bench/run.sh writes it (build/bench/table.md)
# and bench/README.md keeps it, so the picture always shows the rows of the table it sits by.
#
#   bench/plot.sh [TABLE] [PNG]      # defaults: bench/README.md, bench/wall.png
#
# With --links it draws, from a growth table (build/bench/growth.md, or the "Before and
# after" rows of bench/README.md), CPU and wall time against the number of links on linear
# axes, where a report that grows with the host is a straight line.
#
#   bench/plot.sh --links [TABLE] [PNG]  # defaults: bench/README.md, bench/links.png
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [[ ${1:-} == --links ]]; then
    table=${2:-$root/bench/README.md}
    png=${3:-$root/bench/links.png}
    command -v gnuplot >/dev/null || "$root/tools/apt-install.sh" gnuplot-nox
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    # | links N | netinv wall | netinv CPU | ip wall | ip CPU | floor wall | floor CPU | ...
    awk -F'|' '{ split($2, s, " ") } s[1] == "links" && $3 + 0 > 0 {
        print s[2], $3 + 0, $4 + 0, $5 + 0, $6 + 0, $7 + 0, $8 + 0 }' "$table" |
        sort -n >"$work/links.dat"
    (($(wc -l <"$work/links.dat") >= 2)) ||
        { echo "bench/plot.sh: fewer than two links rows in $table" >&2; exit 1; }
    gnuplot <<PLOT
set terminal pngcairo size 1000,400 font ",10"
set output "$png"
set multiplot layout 1,2 title "N bridges with one IPv4 address each (linear scales)"
set grid
set key top left
set xrange [0:*]
set yrange [0:*]
set xlabel "N links"
set ylabel "CPU ms (user + system)"
plot "$work/links.dat" using 1:3 with linespoints title "netinv", \
     "" using 1:5 with linespoints title "ip (3 commands)", \
     "" using 1:7 with linespoints title "floor"
set ylabel "wall ms (median)"
plot "$work/links.dat" using 1:2 with linespoints title "netinv", \
     "" using 1:4 with linespoints title "ip (3 commands)", \
     "" using 1:6 with linespoints title "floor"
unset multiplot
PLOT
    echo "plot: $png (from $table)" >&2
    exit 0
fi
table=${1:-$root/bench/README.md}
png=${2:-$root/bench/wall.png}
command -v gnuplot >/dev/null || "$root/tools/apt-install.sh" gnuplot-nox

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# | kind size | netinv wall ms | user | sys | ip wall ms | ...: size, netinv wall, ip wall.
for kind in links routes veth; do
    awk -F'|' -v k="$kind" '{ split($2, s, " ") } s[1] == k { print s[2], $3 + 0, $6 + 0 }' \
        "$table" >"$work/$kind.dat"
    [[ -s $work/$kind.dat ]] || { echo "bench/plot.sh: no $kind rows in $table" >&2; exit 1; }
done

gnuplot <<PLOT
set terminal pngcairo size 1200,400 font ",10"
set output "$png"
set multiplot layout 1,3 title "Median wall time, netinv against iproute2 (log scales)"
set logscale xy
set grid
set key top left
set ylabel "wall ms"
set xlabel "N links with one IPv4 address"
plot "$work/links.dat" using 1:2 with linespoints title "netinv", "" using 1:3 with linespoints title "ip"
set xlabel "R routes on one link"
plot "$work/routes.dat" using 1:2 with linespoints title "netinv", "" using 1:3 with linespoints title "ip"
set xlabel "V veths, peers in V named namespaces"
plot "$work/veth.dat" using 1:2 with linespoints title "netinv", "" using 1:3 with linespoints title "ip"
unset multiplot
PLOT
echo "plot: $png (from $table)" >&2
