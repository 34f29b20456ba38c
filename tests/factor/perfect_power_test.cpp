// Integer roots and perfect powers against powers of known primes built with the word-by-word
// reference arithmetic, and the near misses around them.
#include "factor/perfect_power.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/factor/test_values.h"
#include "tests/support/literal_bignum.h"

namespace {

// base^k by the reference products; false when it needs more than 512 bits.
bool ReferencePower(const BigNumber& base, unsigned k, BigNumber& power) {
  literal::Wide p = literal::ToWide(SmallBig(1));
  for (unsigned i = 0; i < k; ++i) {
    p = literal::MultiplyWide(p, literal::ToWide(base));
    if (p.length > 64) return false;
  }
  return literal::FromWide(p, power);
}

BigNumber Plus(const BigNumber& n, int delta) {
  BigNumber r = n;
  if (delta > 0) literal::AddSmallBig(r, static_cast<uint16_t>(delta));
  for (int i = 0; i < -delta; ++i) literal::DecrementBig(r, r);
  return r;
}

struct PowerCase {
  const char* base;  // a prime (Mersenne primes, table primes, one past the table) or 6
  unsigned k;
};

// Mersenne primes 2^31 - 1, 2^61 - 1, 2^127 - 1; 7927, the first prime past the table.
const PowerCase powers[] = {
    {"7927", 2},
    {"7927", 3},
    {"7927", 39},
    {"2147483647", 5},
    {"2147483647", 16},
    {"2305843009213693951", 2},
    {"2305843009213693951", 8},
    {"2305843009213693951", 7},
    {"170141183460469231731687303715884105727", 2},
    {"170141183460469231731687303715884105727", 4},
    {"3", 322},
    {"2", 511},
    {"6", 198},
    {"65537", 31},
    {"11", 5},  // 11 = 1 mod 5: the screen's first prime divides the number
    {"77", 3},  // 7 = 1 mod 3 likewise
};

TEST(PerfectPower, PowersOfKnownPrimesAndTheirNeighbours) {
  for (const PowerCase& c : powers) {
    SCOPED_TRACE(std::string(c.base) + "^" + std::to_string(c.k));
    const BigNumber base = Dec(c.base);
    BigNumber n;
    ASSERT_TRUE(ReferencePower(base, c.k, n));
    BigNumber root;
    EXPECT_TRUE(IntegerRoot(n, c.k, root));
    EXPECT_EQ(Text(root), c.base);
    // The largest exponent: 6^198 has root 6, 2^511 root 2; 7927^39 is no square.
    EXPECT_EQ(PerfectPower(n, root), c.k);
    EXPECT_EQ(Text(root), c.base);
    if (CompareBig(base, SmallBig(7920)) == BigLarger) {
      // The caller's promise of no prime below the bound leaves the exponent the same.
      EXPECT_EQ(PerfectPower(n, root, 7920), c.k);
      EXPECT_EQ(Text(root), c.base);
    }
    // n - 1 and n + 1 are no k-th powers; the root of n - 1 is one less.
    for (int delta : {-1, 1}) {
      const BigNumber near = Plus(n, delta);
      EXPECT_FALSE(IntegerRoot(near, c.k, root)) << delta;
      EXPECT_EQ(Text(root), delta < 0 ? Text(Plus(base, -1)) : c.base) << delta;
    }
  }
}

TEST(PerfectPower, NearMissesAreNotPowers) {
  // p^2 q, p^3 q^2 and p q with p != q keep exponent 1; (p q)^4 is found whole.
  const BigNumber p = Dec("2305843009213693951");
  const BigNumber q = Dec("2147483647");
  BigNumber n;
  BigNumber root;
  literal::MultiplyBig(p, p, n);
  literal::MultiplyBig(n, q, n);
  EXPECT_EQ(PerfectPower(n, root), 1u);
  EXPECT_EQ(CompareBig(root, n), BigEqual);
  BigNumber pq;
  literal::MultiplyBig(p, q, pq);
  EXPECT_EQ(PerfectPower(pq, root), 1u);
  ASSERT_TRUE(ReferencePower(pq, 4, n));
  EXPECT_EQ(PerfectPower(n, root), 4u);
  EXPECT_EQ(CompareBig(root, pq), BigEqual);
}

// Fixed-seed bases from 7921 to 2^24 to every exponent that fits 512 bits, with and without the
// bound on the primes: the root to the exponent found gives the number back (word by word), the
// exponent is a multiple of the one used, and one more prime factor makes it no power.
TEST(PerfectPower, RandomPowersWithAndWithoutTheBoundOnThePrimes) {
  std::mt19937_64 rng(2026);
  const BigNumber extra = Dec("2147483647");
  for (int i = 0; i < 40; ++i) {
    const BigNumber base = SmallBig(7921 + rng() % ((1u << 24) - 7921));
    for (unsigned k = 2; k < 130; k += 1 + static_cast<unsigned>(rng() % 7)) {
      BigNumber n;
      if (!ReferencePower(base, k, n)) break;
      SCOPED_TRACE(Text(base) + "^" + std::to_string(k));
      for (uint64_t bound : {uint64_t{2}, uint64_t{7920}}) {
        BigNumber root;
        const unsigned e = PerfectPower(n, root, bound);
        EXPECT_EQ(e % k, 0u) << e;
        BigNumber back;
        ASSERT_TRUE(ReferencePower(root, e, back));
        EXPECT_EQ(CompareBig(back, n), BigEqual);
        if (n.length > 30) continue;  // the reference product takes up to 32 words
        BigNumber times{};
        literal::MultiplyBig(n, extra, times);
        EXPECT_EQ(PerfectPower(times, root, bound), 1u);
      }
    }
  }
}

TEST(PerfectPower, FloorRootsOfEveryKind) {
  // floor(n^(1/k)) for 2^512 - 1, small numbers and k beyond the bit length.
  BigNumber root;
  const BigNumber top = PowerOfTwoPlus(512, -1);
  struct Case {
    BigNumber n;
    unsigned k;
    const char* root;
    bool exact;
  } cases[] = {
      {top, 2, "115792089237316195423570985008687907853269984665640564039457584007913129639935", false},
      {top, 512, "1", false},
      {top, 511, "2", false},
      {SmallBig(1), 7, "1", true},
      {SmallBig(0), 3, "0", true},
      {SmallBig(80), 4, "2", false},
      {SmallBig(81), 4, "3", true},
      {SmallBig(82), 1, "82", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IntegerRoot(c.n, c.k, root), c.exact) << c.k;
    EXPECT_EQ(Text(root), c.root) << c.k;
  }
  // The root may be written over its number.
  BigNumber n = SmallBig(1u << 30);
  EXPECT_TRUE(IntegerRoot(n, 2, n));
  EXPECT_EQ(Text(n), "32768");
}

}  // namespace
