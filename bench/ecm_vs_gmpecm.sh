#!/bin/sh
# ECM's expected time to a p25 and a p30 beside GMP-ECM's with its defaults, on the C100 of
# bench/ecm_bench.cpp, one thread, the two programs in turn: GMP-ECM `ecm -c 1 B1` (its own B2
# and parametrisation) at B1 = 5e4 and 25e4, the mean of its "Step 1 took" + "Step 2 took"
# over CURVES curves; ours, ecm_bench's time per curve at the schedule's B1 and B2 (100 B1).
# The expected curves come from bench/ecm_expected.py with each family's extra smoothness
# calibrated on GMP-ECM's own expected counts (`ecm -v`): S = 1.95 for its defaults, 2.6 for
# Suyama's curves without the Brent-Suyama extension (ours). Expected time = curves x time.
# GMP-ECM is only the anchor to compare with; it is installed here when missing (Debian's
# gmp-ecm) and never used by the program.
# ROUNDS rounds, each level's two sides in turn within a round. BEFORE, when set, names a
# second bench build (an older tree's) timed in the same turns.
# Usage: bench/ecm_vs_gmpecm.sh [BUILD_DIR] [CURVES] [ROUNDS]   (default build/bench, 10, 2)
set -eu
build=${1:-build/bench}
curves=${2:-10}
rounds=${3:-2}
before=${BEFORE:-}
here=$(dirname "$0")
n=5056194116189135413158527005345092732174012029779799044586705569409368971017714137572470714730615247

if ! command -v ecm >/dev/null 2>&1; then
  apt-get install -y gmp-ecm >/dev/null
fi

# Mean ms per curve of GMP-ECM at B1 $1 with its defaults, curves with fixed sigmas.
gmp() {
  total=0
  i=0
  while [ "$i" -lt "$curves" ]; do
    ms=$(echo "$n" | ecm -sigma "1:$((1000 + i))" -c 1 "$1" 2>&1 |
         sed -n 's/.*Step [12] took \([0-9]*\)ms.*/\1/p' | awk '{s += $1} END {print s}')
    total=$((total + ms))
    i=$((i + 1))
  done
  echo "$total $curves" | awk '{printf "%.1f", $1 / $2}'
}
# Our ms per curve at B1 $1, B2 = 100 B1 (ecm_bench's C100 case) by the build $2, median of three.
ours() {
  "$2/bench/ecm_bench" "--benchmark_filter=EcmCurve100/b1_$1_b2_$(($1 * 100))/" \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null |
    awk '/_median/ {print $2}'
}
expected() {  # digits b1 b2 smoothness -> curves
  python3 "$here/ecm_expected.py" "$1" "$2" "$3" "$4" | sed 's/.*expected curves \([0-9.]*\).*/\1/'
}

echo "date: $(date -u '+%Y-%m-%d %H:%M') UTC, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-5s %-8s %12s %12s %10s %10s %12s %12s %7s %12s\n' level B1 "GMP ms" "ours ms" "GMP crv" "our crv" "GMP exp s" "our exp s" ratio "before ms"
round=0
while [ "$round" -lt "$rounds" ]; do
  for level in "25 50000 12746592" "30 250000 128992510"; do
    set -- $level
    g=$(gmp "$2")
    o=$(ours "$2" "$build")
    b=-
    if [ -n "$before" ]; then b=$(ours "$2" "$before"); fi
    gc=$(expected "$1" "$2" "$3" 1.95)
    oc=$(expected "$1" "$2" $(($2 * 100)) 2.6)
    echo "$1 $2 $g $o $gc $oc $b" | awk '{ge = $3 * $5 / 1000; oe = $4 * $6 / 1000;
      printf "p%-4s %-8s %12.1f %12.1f %10.0f %10.0f %12.1f %12.1f %7.2f %12s\n", $1, $2, $3, $4, $5, $6, ge, oe, oe / ge, $7}'
  done
  round=$((round + 1))
done
echo "load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
