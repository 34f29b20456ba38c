#!/bin/sh
# Times the query commands through the binary on a made-up record file of N records
# (default 10^7): c, x, t, and s without and with the negative list. The file is written
# here: every prime its own target, composites spread over the small primes (heavy-tailed,
# about 7000 distinct targets), 6 % Unresolved, a few perfect numbers and ring members.
# Usage: bench/queries_bench.sh [N [path/to/aliquest]]
set -eu
N=${1:-10000000}
BIN=${2:-$(dirname "$0")/../build/release/aliquest}
BIN=$(cd "$(dirname "$BIN")" && pwd)/$(basename "$BIN")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

START=$(date +%s.%N)
python3 - records.dat "$N" <<'PY'
import random, sys
from array import array
from itertools import compress
path, n = sys.argv[1], int(sys.argv[2])
sieve = bytearray([1]) * (n + 1)
sieve[0] = sieve[1] = 0
for p in range(2, int(n ** 0.5) + 1):
    if sieve[p]:
        sieve[p * p::p] = bytes(len(range(p * p, n + 1, p)))
# 2 and 5 are no proper-divisor sum of any composite, so no chain of one ends there.
small = [p for p in range(3, min(n, 80000) + 1) if p != 5 and sieve[p]][:7000]
targets = [0, 6, 28, 496, 8128, 220, 1184, 2620, 5020, 6232, 10744, 12285, 14316] + small
zipf = [1.0 / (i + 1) ** 1.1 for i in range(len(small))]
scale = 93.4 / sum(zipf)
weights = [6.0] + [0.05] * 12 + [w * scale for w in zipf]
out = array('i', random.Random(20261222).choices(targets, weights=weights, k=n + 1))
out[0] = n
out[1] = n
for p in compress(range(n + 1), sieve):
    out[p] = p  # a prime's chain ends at once: it is its own target
if sys.byteorder != 'little':
    out.byteswap()
with open(path, 'wb') as f:
    out.tofile(f)
PY
END=$(date +%s.%N)
printf 'N=%d records written in %.2fs\n' "$N" "$(echo "$END - $START" | bc)"

# One program run per command; the first line of each input names the record file.
run() {
  name=$1
  input=$2
  rm -f out.txt found.txt stats.txt
  START=$(date +%s.%N)
  printf "$input" | ALIQUEST_CONSOLE=stream "$BIN" >transcript.txt
  END=$(date +%s.%N)
  printf '%-28s %6.2fs  transcript %8d bytes' "$name" "$(echo "$END - $START" | bc)" \
    "$(wc -c <transcript.txt)"
  for f in out.txt found.txt stats.txt; do
    [ -f "$f" ] && printf '  %s %d bytes' "$f" "$(wc -c <"$f")"
  done
  printf '\n'
}
run "c (count 43 in 2..N)" 'crecords.dat\n2\n0\n43\nq'
run "x (extract 2..N)" 'xrecords.dat\nout.txt\n2\n0\nq'
run "t (numbers of 43, to file)" 'trecords.dat\n43\n2\n0\nyfound.txt\nq'
run "s (statistics, to file)" 'srecords.dat\n2\n0\nystats.txt\nnq'
run "s (with negative list)" 'srecords.dat\n2\n0\nystats.txt\nyq'
