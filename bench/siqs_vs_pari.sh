#!/bin/sh
# The quadratic sieve and the whole path a user waits for, beside PARI/GP's factor(), on the
# same balanced semiprimes (five per size, bench/semiprimes.h), one thread, in turn number by
# number: PARI/GP, then the sieve alone (siqs_bench on that number), then `aliquest --threads 1
# --factor N` (trial division, rho, Fermat, P-1 and the curves before the sieve, the sieve).
# Prints per size the median wall time of each in milliseconds and the ratios to PARI/GP.
# PARI/GP is only the anchor: it is installed here when missing, never used by the program.
# Usage: bench/siqs_vs_pari.sh [SIZES] [build dir] [numbers per size]
#        SIZES like 40,50,60 (the default); the build dir has bench/siqs_bench and aliquest
#        (default build/bench: cmake --preset bench)
set -eu
SIZES=${1:-40,50,60}
BUILD=${2:-$(dirname "$0")/../build/bench}
COUNT=${3:-5}
BENCH=$BUILD/bench/siqs_bench
ALIQUEST=$BUILD/aliquest
if ! command -v gp >/dev/null 2>&1; then
  apt-get install -y pari-gp >/dev/null
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$BENCH" --siqs-digits="$SIZES" --siqs-print >"$WORK/numbers.txt"
now() { date +%s%N; }
echo "date: $(date -u '+%Y-%m-%d %H:%M') UTC, load $(cut -d' ' -f1-3 /proc/loadavg)"
index=0
previous=""
while read -r size n; do
  [ "$size" = "$previous" ] || index=0
  previous=$size
  if [ "$index" -lt "$COUNT" ]; then
    ms=$(printf 'default(nbthreads, 1);\ndefault(parisizemax, 2^31);\nt = getwalltime(); f = factor(%s); print(getwalltime() - t);\n' "$n" |
         gp -q -f 2>/dev/null | tail -1)
    echo "$size $ms" >>"$WORK/pari.txt"
    "$BENCH" --siqs-digits="${size#C}" --siqs-threads=1 "--benchmark_filter=Siqs/$size/$index/" \
      --benchmark_format=csv 2>/dev/null | grep '^"Siqs' | awk -F, -v s="$size" '{print s, $3}' >>"$WORK/sieve.txt"
    t0=$(now)
    "$ALIQUEST" --threads 1 --factor "$n" >/dev/null
    t1=$(now)
    echo "$size $(( (t1 - t0) / 1000000 ))" >>"$WORK/whole.txt"
  fi
  index=$((index + 1))
done <"$WORK/numbers.txt"
median() {  # median of the second column for size $1 in file $2
  awk -v s="$1" '$1 == s { print $2 }' "$2" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
printf '%-6s %12s %12s %12s %8s %8s\n' size "sieve ms" "whole ms" "pari ms" "sieve/P" "whole/P"
for size in $(echo "$SIZES" | tr ',' ' '); do
  s=$(median "C$size" "$WORK/sieve.txt")
  w=$(median "C$size" "$WORK/whole.txt")
  p=$(median "C$size" "$WORK/pari.txt")
  printf '%-6s %12.1f %12.1f %12.1f %8.2f %8.2f\n' "C$size" "$s" "$w" "$p" "$(echo "$s / $p" | bc -l)" "$(echo "$w / $p" | bc -l)"
done
echo "load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
