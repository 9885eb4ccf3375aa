#!/usr/bin/env bash
# Draws bench/wall.png from a results table as bench/run.sh writes it (build/bench/table.md)
# and bench/README.md keeps it, so the picture always shows the rows of the table it sits by.
#
#   bench/plot.sh [TABLE] [PNG]      # defaults: bench/README.md, bench/wall.png
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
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
