#!/bin/sh
# Twenty numbers of a size in one `aliquest --threads 1 --factor N1 .. N20` command beside one
# gp process factoring the same twenty, both timed whole by the wall clock (process start
# included), alternated, three rounds; per size the balanced semiprimes and the random
# composites without a prime below 7920 of bench/small_factor_bench (fixed seeds). Prints the
# median of the rounds for each side and the ratio.
# PARI/GP is only the anchor: it is installed here when missing, never used by the program.
# Usage: bench/batch_vs_pari.sh [SIZES [build dir [aliquest]]]   SIZES like 40,45,50 (default)
set -eu
SIZES=${1:-40,45,50}
BUILD=${2:-$(dirname "$0")/../build/bench}
ALIQUEST=${3:-$BUILD/aliquest}
BENCH=$BUILD/bench/small_factor_bench
ROUNDS=${ROUNDS:-3}
if ! command -v gp >/dev/null 2>&1; then
  apt-get install -y pari-gp >/dev/null
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
now() { date +%s%N; }
echo "date: $(date -u '+%Y-%m-%d %H:%M') UTC, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %-10s %10s %10s %8s\n' size set "ours ms" "pari ms" ours/P
for size in $(echo "$SIZES" | tr ',' ' '); do
  "$BENCH" --small-digits="$size" --small-count=20 --small-semiprimes=20 --small-print >"$WORK/numbers.txt"
  for set in semiprime random; do
    numbers=$(grep "/$set " "$WORK/numbers.txt" | cut -d' ' -f2 | head -20 | tr '\n' ' ')
    vector=$(echo $numbers | tr ' ' ',')
    printf 'default(nbthreads, 1);\nv = [%s];\nfor (i = 1, #v, factor(v[i]));\n' "$vector" >"$WORK/gp.txt"
    : >"$WORK/ours.txt"
    : >"$WORK/pari.txt"
    round=0
    while [ "$round" -lt "$ROUNDS" ]; do
      t0=$(now)
      # shellcheck disable=SC2086
      "$ALIQUEST" --threads 1 --factor $numbers >/dev/null
      t1=$(now)
      gp -q -f <"$WORK/gp.txt" >/dev/null 2>&1
      t2=$(now)
      echo $(((t1 - t0) / 1000000)) >>"$WORK/ours.txt"
      echo $(((t2 - t1) / 1000000)) >>"$WORK/pari.txt"
      round=$((round + 1))
    done
    ours=$(sort -n "$WORK/ours.txt" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
    pari=$(sort -n "$WORK/pari.txt" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
    printf '%-6s %-10s %10d %10d %8.2f\n' "C$size" "$set" "$ours" "$pari" "$(echo "$ours / $pari" | bc -l)"
  done
done
echo "load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
