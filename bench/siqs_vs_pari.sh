#!/bin/sh
# Times the quadratic sieve and PARI/GP's factor() on the same balanced semiprimes (five per
# size, from bench/siqs_bench --siqs-print), one thread, and prints the median of each size.
# PARI/GP is only the anchor: it is installed here when missing, never used by the program.
# Usage: bench/siqs_vs_pari.sh [SIZES] [build dir]     SIZES like 40,50,60 (the default)
set -eu
SIZES=${1:-40,50,60}
BUILD=${2:-$(dirname "$0")/../build/release}
BENCH=$BUILD/bench/siqs_bench
if ! command -v gp >/dev/null 2>&1; then
  apt-get install -y pari-gp >/dev/null
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$BENCH" --siqs-digits="$SIZES" --siqs-print >"$WORK/numbers.txt"
# PARI: wall time of factor() per number, in milliseconds.
while read -r size n; do
  ms=$(printf 'default(nbthreads, 1);\ndefault(parisizemax, 2^31);\nt = getwalltime(); f = factor(%s); print(getwalltime() - t);\n' "$n" |
       gp -q -f 2>/dev/null | tail -1)
  echo "$size $ms" >>"$WORK/pari.txt"
done <"$WORK/numbers.txt"
# Ours: one iteration per number, wall time in milliseconds.
"$BENCH" --siqs-digits="$SIZES" --siqs-threads=1 --benchmark_min_time=0 \
  --benchmark_format=csv 2>/dev/null | grep '^"Siqs' |
  awk -F, '{split($1, p, "/"); print p[2], $3}' >"$WORK/ours.txt"
median() {  # median of the second column for size $1 in file $2
  awk -v s="$1" '$1 == s { print $2 }' "$2" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
printf '%-6s %12s %12s\n' size "siqs ms" "pari ms"
for size in $(echo "$SIZES" | tr ',' ' '); do
  printf '%-6s %12.1f %12.1f\n' "C$size" "$(median "C$size" "$WORK/ours.txt")" "$(median "C$size" "$WORK/pari.txt")"
done
