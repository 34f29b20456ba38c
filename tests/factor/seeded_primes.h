#pragma once
// Helpers of the tests of the methods past rho: primes from fixed seeds, products, and the
// check that a factor found is a proper divisor, by division and multiplying back.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "bignum/decimal.h"
#include "factor/factorise.h"

// A probable prime of `digits` digits from a fixed seed.
inline BigNumber SeededPrime(int digits, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::string text(1, static_cast<char>('1' + rng() % 9));
  while (static_cast<int>(text.size()) < digits) text += static_cast<char>('0' + rng() % 10);
  BigNumber p{};
  EXPECT_TRUE(DecimalToBig(text, p));
  NextPrime(p);
  EXPECT_TRUE(IsProbablePrime(p));
  return p;
}

inline BigNumber Product(const BigNumber& a, const BigNumber& b) {
  BigNumber r{};
  MultiplyBig(a, b, r);
  return r;
}

// Where the two- and three-limb kernels change from values kept loose to exact ones: n just
// below or just above 2^124 and 2^188, and just below 2^128 and 2^192.
struct LooseEdge {
  uint16_t bits;
  bool above;
};
inline constexpr LooseEdge LooseEdges[] = {{124, false}, {124, true}, {128, false},
                                           {188, false}, {188, true}, {192, false}};

// A prime m that puts p m just above 2^bits, or about 2^20 p below it.
inline BigNumber PrimeAcrossPowerOfTwo(const BigNumber& p, LooseEdge edge) {
  BigNumber limit = SmallBig(1);
  ShiftLeftBig(limit, edge.bits);
  BigNumber m{}, rest{};
  DivModBig(limit, p, m, rest);
  if (edge.above) {
    AddSmallBig(m, 1);
  } else {
    AbsDiffBig(m, SmallBig(uint64_t{1} << 20), m);
  }
  NextPrime(m);
  EXPECT_EQ(CompareBig(Product(p, m), limit), edge.above ? BigLarger : BigSmaller) << edge.bits;
  return m;
}

// The factor is a proper divisor: 1 < f < n and n = f * (n / f) exactly.
inline void ExpectProperDivisor(const BigNumber& n, const BigNumber& f) {
  ASSERT_EQ(CompareBig(f, SmallBig(1)), BigLarger) << BigToDecimal(f);
  ASSERT_EQ(CompareBig(f, n), BigSmaller) << BigToDecimal(f);
  BigNumber q{}, r{};
  DivModBig(n, f, q, r);
  ASSERT_TRUE(CompareBig(r, SmallBig(0)) == BigEqual) << BigToDecimal(f);
  EXPECT_EQ(CompareBig(Product(q, f), n), BigEqual);
}
