// Fermat's method on products of two primes built close together, and on ones it must leave:
// every factor is checked by dividing n by it and multiplying back.
#include "factor/fermat.h"

#include <gtest/gtest.h>

#include <string>

#include "factor/factorise.h"
#include "tests/factor/seeded_primes.h"
#include "tests/factor/test_values.h"

namespace {

// The least prime above x + gap.
BigNumber PrimeAbove(const BigNumber& x, const BigNumber& gap) {
  BigNumber p{};
  EXPECT_TRUE(AddBig(x, gap, p));
  NextPrime(p);
  return p;
}

TEST(Fermat, SplitsProductsOfCloseFactors) {
  struct Case {
    int digits;       // of each prime
    const char* gap;  // q - p before q is moved to the next prime
    uint32_t steps;
  } cases[] = {
      {39, "1", 1},                             // the next prime up: a C78
      {39, "1000000000000000000", 1},           // 10^18 apart, still the first step
      {39, "50000000000000000000", 1},          // about 1.9 n^(1/4)
      {39, "600000000000000000000", 128},       // about 23 n^(1/4): 64 steps on
      {20, "123456789", 1},                     // a C40
      {60, "1000000000000000000000000000", 1},  // a C120, 10^27 apart
  };
  for (const Case& c : cases) {
    const BigNumber p = SeededPrime(c.digits, 100 + c.digits);
    const BigNumber q = PrimeAbove(p, Dec(c.gap));
    const BigNumber n = Product(p, q);
    SCOPED_TRACE(Text(n));
    BigNumber f{};
    ASSERT_TRUE(FermatFindFactor(n, c.steps, f));
    ExpectProperDivisor(n, f);
    EXPECT_EQ(Text(f), Text(p));
  }
}

TEST(Fermat, LeavesWhatItCannotSplit) {
  const BigNumber p20 = SeededPrime(20, 7);
  const BigNumber p58 = SeededPrime(58, 8);
  const BigNumber p40 = SeededPrime(40, 9);
  BigNumber f = SmallBig(5);
  // Factors far apart, a prime, an even number, one step too few for a gap of 23 n^(1/4).
  EXPECT_FALSE(FermatFindFactor(Product(p20, p58), 1000, f));
  EXPECT_FALSE(FermatFindFactor(p40, 1000, f));
  EXPECT_FALSE(FermatFindFactor(Product(SmallBig(2), p40), 1000, f));
  const BigNumber p39 = SeededPrime(39, 139);
  EXPECT_FALSE(FermatFindFactor(Product(p39, PrimeAbove(p39, Dec("600000000000000000000"))), 1, f));
  EXPECT_EQ(Text(f), "5") << "the factor is left as it was";
  // A square gives its root.
  ASSERT_TRUE(FermatFindFactor(Product(p40, p40), 1, f));
  EXPECT_EQ(Text(f), Text(p40));
}

// The whole factorisation of a C78 whose primes are 10^18 apart: both primes, proved by the
// probable-prime test, multiplying back to n.
using FermatPastRho = FactorTest;

TEST_F(FermatPastRho, FactoriseFindsCloseFactors) {
  const BigNumber p = SeededPrime(39, 4);
  const BigNumber q = PrimeAbove(p, Dec("999999999999999999"));
  const BigNumber n = Product(p, q);
  ASSERT_EQ(Factorise(n, f.factors, f.exponents), FactorComplete);
  ASSERT_EQ(f.exponents.entry[0], 2);
  EXPECT_EQ(Text(f.factors.cell[1]), Text(p));
  EXPECT_EQ(Text(f.factors.cell[2]), Text(q));
  EXPECT_TRUE(IsProbablePrime(f.factors.cell[1]));
  EXPECT_TRUE(IsProbablePrime(f.factors.cell[2]));
  EXPECT_EQ(Text(Product(f.factors.cell[1], f.factors.cell[2])), Text(n));
}

}  // namespace
