#pragma once
// The balanced semiprimes the sieve's benchmarks share: five of each size from seeded primes,
// so that siqs_bench, siqs_tune and bench/siqs_vs_pari.sh time the same numbers.
#include <cstdint>
#include <random>
#include <string>

#include "bignum/big_number.h"
#include "bignum/decimal.h"
#include "factor/factorise.h"

inline BigNumber SeededPrime(int digits, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::string text(1, static_cast<char>('1' + rng() % 9));
  while (static_cast<int>(text.size()) < digits) text += static_cast<char>('0' + rng() % 10);
  BigNumber p{};
  DecimalToBig(text, p);
  NextPrime(p);
  return p;
}

// Semiprime i (0..4) of `digits` digits: two primes of half the digits each.
inline BigNumber Semiprime(int digits, int i) {
  const uint64_t seed = 1000003ull * digits + 17ull * i;
  const BigNumber p = SeededPrime(digits / 2, seed);
  const BigNumber q = SeededPrime(digits - digits / 2, seed + 1);
  BigNumber n{};
  MultiplyBig(p, q, n);
  return n;
}
