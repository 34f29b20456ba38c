#!/bin/sh
# Times the full factoring of 15..45-digit composites (bench/small_factor_bench: random
# composites without a prime below 7920 and balanced semiprimes, fixed seeds) and PARI/GP's
# factor() on the same numbers, one thread, and prints the mean per number of each set.
# PARI/GP is only the anchor: it is installed here when missing, never used by the program.
# Usage: bench/small_vs_pari.sh [SIZES [build dir]]     SIZES like 20,30,40 (default 15..45)
set -eu
SIZES=${1:-15,20,25,30,35,40,45}
BUILD=${2:-$(dirname "$0")/../build/bench}
BENCH=$BUILD/bench/small_factor_bench
if ! command -v gp >/dev/null 2>&1; then
  apt-get install -y pari-gp >/dev/null
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$BENCH" --small-digits="$SIZES" --small-print >"$WORK/numbers.txt"
# PARI: one gp per set, the wall time of factor() over the set, in microseconds per number.
for set in $(cut -d' ' -f1 "$WORK/numbers.txt" | uniq); do
  {
    printf 'default(nbthreads, 1);\nv = ['
    awk -v s="$set" '$1 == s { printf "%s%s", sep, $2; sep = "," }' "$WORK/numbers.txt"
    printf '];\nt = getwalltime(); for (i = 1, #v, factor(v[i])); print(1000.0 * (getwalltime() - t) / #v);\n'
  } | gp -q -f 2>/dev/null | tail -1 | awk -v s="$set" '{ print s, $1 }' >>"$WORK/pari.txt"
done
"$BENCH" --small-digits="$SIZES" --benchmark_min_time=0 --benchmark_format=csv 2>/dev/null |
  grep '^"Small' | awk -F, '{ gsub(/"/, "", $1); print $1, $NF }' >"$WORK/ours.txt"
printf '%-24s %14s %14s\n' set "ours us/number" "pari us/number"
awk 'NR == FNR { pari[$1] = $2; next } { printf "%-24s %14.1f %14.1f\n", $1, $2, pari[$1] }' \
  "$WORK/pari.txt" "$WORK/ours.txt"
