#!/bin/sh
# GMP-ECM beside our ECM on the C60 of bench/ecm_bench.cpp, one curve at a time on one thread:
# the time per curve at B1 = 11000 and 50000, with our B2 (100 B1) and with GMP-ECM's default.
# GMP-ECM is only the anchor to compare with; it is installed here when missing (Debian's
# gmp-ecm) and never used by the program.
# Usage: bench/ecm_vs_gmpecm.sh [BUILD_DIR]   (default build/bench: cmake --preset bench)
set -eu
build=${1:-build/bench}
n=218633397271485727976841281664319468679117281915897374851687
curves=20

if ! command -v ecm >/dev/null 2>&1; then
  apt-get install -y gmp-ecm >/dev/null
fi

# One curve of GMP-ECM, `curves` times with fixed sigmas: the mean of the reported stage times.
gmp() {
  b1=$1
  b2=$2
  total=0
  i=0
  while [ "$i" -lt "$curves" ]; do
    sigma=$((1000 + i))
    if [ -n "$b2" ]; then
      out=$(echo "$n" | ecm -sigma "$sigma" -c 1 "$b1" "$b2" 2>&1)
    else
      out=$(echo "$n" | ecm -sigma "$sigma" -c 1 "$b1" 2>&1)
    fi
    ms=$(echo "$out" | sed -n 's/.*Step [12] took \([0-9]*\)ms.*/\1/p' | awk '{s += $1} END {print s}')
    total=$((total + ms))
    i=$((i + 1))
  done
  echo "GMP-ECM B1=$b1 B2=${b2:-default}: $((total / curves)) ms per curve ($(echo "$out" | sed -n 's/.*B2=\([0-9e.]*\).*/\1/p' | head -1))"
}

echo "date: $(date -u +%Y-%m-%d) machine: $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
gmp 11000 1100000
gmp 11000 ""
gmp 50000 5000000
gmp 50000 ""
"$build/bench/ecm_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true |
  grep median
