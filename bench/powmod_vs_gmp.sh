#!/bin/sh
# Modular powers of 1024, 2048 and 4096 bits (odd modulus, exponent and base of the same size)
# by our PowModBig (bench/wide_bench's PowModWide) beside GMP's mpz_powm, the anchor, on one
# core. GMP is only this script's: the anchor program is compiled here, from the text below,
# against Debian's libgmp-dev (apt-get install libgmp-dev), and is no part of the build.
#   sh bench/powmod_vs_gmp.sh [BUILD_BENCH_DIR [ROUNDS]]   (default build/bench/bench, 3)
# The two sides alternate, ROUNDS times (a shared machine's load moves within seconds); prints
# the load average before each round, then one line per size: the best of our times, the best
# of GMP's, and their ratio.
set -e
bench=${1:-build/bench/bench}
rounds=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/gmp_powm.cpp" <<'EOF'
#include <gmp.h>
#include <chrono>
#include <initializer_list>
#include <cstdio>
int main() {
  gmp_randstate_t state;
  gmp_randinit_mt(state);
  gmp_randseed_ui(state, 1);
  for (int bits : {1024, 2048, 4096}) {
    mpz_t m, e, x, r;
    mpz_inits(m, e, x, r, nullptr);
    mpz_urandomb(m, state, bits);
    mpz_setbit(m, bits - 1);
    mpz_setbit(m, 0);
    mpz_urandomb(e, state, bits);
    mpz_setbit(e, bits - 1);
    mpz_urandomb(x, state, bits - 1);
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
      const int reps = bits <= 2048 ? 200 : 20;
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < reps; ++i) mpz_powm(r, x, e, m);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / reps;
      if (ms < best) best = ms;
    }
    std::printf("%d %.4f\n", bits, best);
    mpz_clears(m, e, x, r, nullptr);
  }
}
EOF
g++ -O2 -o "$work/gmp_powm" "$work/gmp_powm.cpp" -lgmp
: > "$work/gmp.txt"
: > "$work/ours.txt"
round=1
while [ "$round" -le "$rounds" ]; do
  echo "round $round, load average $(uptime | sed 's/.*load average: //')"
  "$work/gmp_powm" >> "$work/gmp.txt"
  "$bench/wide_bench" --benchmark_filter=PowModWide --benchmark_min_time=0.3 --benchmark_format=csv 2>/dev/null |
    awk -F, '/^"PowModWide\//{ split($1, a, "/"); gsub(/"/, "", a[2]); print a[2], $4 }' >> "$work/ours.txt"
  round=$((round + 1))
done
best() { sort -k1,1n -k2,2g "$1" | awk '$1 != last { print; last = $1 }'; }
best "$work/gmp.txt" > "$work/gmp.best"
best "$work/ours.txt" > "$work/ours.best"
echo "bits ours_ms gmp_ms ours/gmp"
join "$work/ours.best" "$work/gmp.best" | awk '{ printf "%s %.4f %.4f %.2f\n", $1, $2, $3, $2 / $3 }'
