#!/bin/sh
# Times the a command following a chain to its end on one thread (840: 747 terms, the prime
# 601, 49 digits at its peak), five runs, and prints the median with the last term line. With
# PARI/GP installed (Debian pari-gp), the same chain by its factor() once, as the anchor.
# Usage: bench/chain_840.sh [start [path/to/aliquest [option ...]]]
set -eu
START_NUMBER=${1:-840}
BIN=${2:-$(dirname "$0")/../build/release/aliquest}
[ $# -ge 2 ] && shift 2 || shift $#
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
TIMES=""
for run in 1 2 3 4 5; do
  T0=$(date +%s.%N)
  printf 'a%s\nnq' "$START_NUMBER" | ALIQUEST_CONSOLE=stream "$BIN" --threads 1 "$@" >"$WORK/transcript.txt"
  T1=$(date +%s.%N)
  TIMES="$TIMES $(echo "$T1 - $T0" | bc)"
done
LAST=$(grep -E '^ *[0-9]+\. ' "$WORK/transcript.txt" | tail -1)
MEDIAN=$(echo $TIMES | tr ' ' '\n' | sort -n | sed -n 3p)
echo "aliquest a $START_NUMBER: median ${MEDIAN}s of five (${TIMES# }); last line: $LAST"
if command -v gp >/dev/null 2>&1; then
  T0=$(date +%s.%N)
  echo "n=$START_NUMBER;k=0;while(n>1&&k<100000,n=sigma(n)-n;k++);print(k)" | gp -q -f >"$WORK/gp.txt"
  T1=$(date +%s.%N)
  echo "PARI/GP sigma chain of $START_NUMBER: $(echo "$T1 - $T0" | bc)s, $(cat "$WORK/gp.txt") steps"
fi
