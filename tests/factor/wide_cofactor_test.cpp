// The factoring past 2^512 (the limit raised by SetBigNumberBits): the probable-prime test on
// Mersenne primes and on composites built from them, trial division, the divisor sum on perfect
// numbers, and rho, P-1 and ECM each finding a factor they are made for in a wide cofactor.
// Every factor is checked by multiplying back; the primes are known primes.
#include <gtest/gtest.h>

#include <string>

#include "bignum/decimal.h"
#include "factor/ecm/ecm.h"
#include "factor/ecm/pminus1.h"
#include "factor/factor_search.h"
#include "factor/factorise.h"
#include "tests/factor/test_values.h"

namespace {

class WideCofactor : public FactorTest {
 protected:
  void SetUp() override {
    FactorTest::SetUp();
    SetBigNumberBits(4096);
  }
  void TearDown() override {
    SetBigNumberBits(512);
    FactorTest::TearDown();
  }
};

BigNumber Mersenne(int p) {
  BigNumber n = SmallBig(1);
  EXPECT_TRUE(ShiftLeftBig(n, static_cast<uint16_t>(p)));
  DecrementBig(n, n);
  return n;
}

BigNumber Times(const BigNumber& a, const BigNumber& b) {
  BigNumber r;
  MultiplyBig(a, b, r);
  EXPECT_NE(CompareBig(r, SmallBig(1)), BigEqual);
  return r;
}

// The product of the tables' prime powers.
BigNumber TablesProduct(const Factorisation& f) {
  BigNumber r = SmallBig(1);
  for (int i = 1; i <= f.exponents.entry[0]; ++i) {
    for (int e = 0; e < f.exponents.entry[i]; ++e) r = Times(r, f.factors.cell[i]);
  }
  return r;
}

TEST_F(WideCofactor, MersennePrimesPassAndTheirProductsAndNeighboursFail) {
  for (int p : {521, 607, 1279, 2203}) EXPECT_TRUE(IsProbablePrime(Mersenne(p))) << p;
  // 2^523 - 1 and 2^1277 - 1 are composite (523 and 1277 are prime, not Mersenne exponents).
  const BigNumber composites[] = {Mersenne(523), Mersenne(1277), Times(Mersenne(521), Mersenne(607)),
                                  Times(Mersenne(607), Mersenne(607)),
                                  Times(Mersenne(1279), SmallBig(7919 * 7919))};
  for (const BigNumber& n : composites) EXPECT_FALSE(IsProbablePrime(n)) << Text(n).size() << " digits";
  BigNumber n = Mersenne(521);  // the next prime after 2^521 - 1 - 2 is 2^521 - 1 itself
  DecrementBig(n, n);
  DecrementBig(n, n);
  NextPrime(n);
  EXPECT_EQ(CompareBig(n, Mersenne(521)), BigEqual);
}

TEST_F(WideCofactor, TrialDivisionTakesTheTablePrimesOutOfAWideNumber) {
  const BigNumber n = Times(Times(SmallBig(8 * 9 * 7919), SmallBig(7919)), Mersenne(1279));
  BigNumber cofactor = n;
  f.exponents.entry[0] = 0;  // the tables start empty; TrialDivide appends
  EXPECT_FALSE(TrialDivide(cofactor, f.factors, f.exponents));
  EXPECT_EQ(TablesText(f.factors, f.exponents), "2^3 * 3^2 * 7919^2");
  EXPECT_EQ(CompareBig(cofactor, Mersenne(1279)), BigEqual);
}

// 2^(p-1) (2^p - 1) is perfect for a Mersenne prime 2^p - 1: its next term is itself.
TEST_F(WideCofactor, TheDivisorSumOfAWidePerfectNumberIsTwiceIt) {
  for (int p : {521, 607, 1279}) {
    BigNumber power = SmallBig(1);
    ASSERT_TRUE(ShiftLeftBig(power, static_cast<uint16_t>(p - 1)));
    const BigNumber n = Times(power, Mersenne(p));
    f.factors.cell[1] = SmallBig(2);
    f.exponents.entry[1] = static_cast<uint16_t>(p - 1);
    f.factors.cell[2] = Mersenne(p);
    f.exponents.entry[2] = 1;
    f.exponents.entry[0] = 2;
    BigNumber sigma;
    BigNumber next;
    ASSERT_TRUE(DivisorSum(n, sigma, next, f.factors, f.exponents)) << p;
    EXPECT_EQ(CompareBig(next, n), BigEqual) << p;
    EXPECT_EQ(CompareBig(sigma, Times(n, SmallBig(2))), BigEqual) << p;
  }
  // n = 3 2^671 (2^607 - 1) lies just below 2^1280 and its next term, about 5/3 n, just above:
  // refused at --bits 1280, sigma(n) - n = 4 (2^672 - 1) 2^607 - n at 1344.
  BigNumber power = SmallBig(1);
  ASSERT_TRUE(ShiftLeftBig(power, 671));
  const BigNumber n = Times(Times(SmallBig(3), power), Mersenne(607));
  f.factors.cell[1] = SmallBig(2);
  f.exponents.entry[1] = 671;
  f.factors.cell[2] = SmallBig(3);
  f.exponents.entry[2] = 1;
  f.factors.cell[3] = Mersenne(607);
  f.exponents.entry[3] = 1;
  f.exponents.entry[0] = 3;
  BigNumber sigma;
  BigNumber next;
  SetBigNumberBits(1280);
  EXPECT_FALSE(DivisorSum(n, sigma, next, f.factors, f.exponents));
  SetBigNumberBits(1344);
  ASSERT_TRUE(DivisorSum(n, sigma, next, f.factors, f.exponents));
  BigNumber want = Mersenne(672);
  ASSERT_TRUE(ShiftLeftBig(want, 609));
  EXPECT_EQ(CompareBig(sigma, want), BigEqual);
  AbsDiffBig(want, n, want);
  EXPECT_EQ(CompareBig(next, want), BigEqual);
}

// Each method finds the factor it is made for in a cofactor of 1279 + bits.
TEST_F(WideCofactor, RhoPMinusOneAndEcmSplitWideCofactors) {
  const BigNumber big = Mersenne(1279);
  FactorControl control = ParametersControl();
  {  // rho: a 32-bit prime
    const BigNumber p = SmallBig(4294967291);
    const BigNumber n = Times(Times(p, SmallBig(4294967279)), big);
    uint16_t shift = control.settings.initialShift;
    BigNumber factor;
    ASSERT_EQ(FindFactor(n, shift, factor, control), FactorComplete);
    EXPECT_TRUE(CompareBig(factor, p) == BigEqual || CompareBig(factor, SmallBig(4294967279)) == BigEqual)
        << Text(factor);
  }
  {  // P-1: p - 1 = 2^3 3^4 5 541 757 829, every prime power below B1
    const BigNumber p = Dec("1100000000521");
    BigNumber pMinusOne;
    DecrementBig(p, pMinusOne);
    ASSERT_EQ(CompareBig(pMinusOne, SmallBig(8ull * 81 * 5 * 541 * 757 * 829)), BigEqual);
    ASSERT_TRUE(IsProbablePrime(p));
    const BigNumber n = Times(Times(p, Mersenne(89)), big);
    BigNumber factor;
    ASSERT_EQ(PMinus1FindFactor(n, 2000, 100000, control, factor), FactorComplete);
    EXPECT_EQ(CompareBig(factor, p), BigEqual) << Text(factor);
  }
  {  // ECM: a 12-digit prime, p - 1 = 2 3 7 1543 1543067 (beyond P-1's bounds)
    const BigNumber p = Dec("100000000003");
    const BigNumber n = Times(Times(p, Mersenne(127)), big);
    BigNumber factor;
    ASSERT_EQ(EcmFindFactor(n, EcmSchedule[0], control, factor, 0), FactorComplete);
    EXPECT_EQ(CompareBig(factor, p), BigEqual) << Text(factor);
  }
}

// The whole factorisation of a wide term whose cofactors need every method but the sieve.
TEST_F(WideCofactor, FactoriseMultipliesBackToAWideTerm) {
  const BigNumber n = Times(
      Times(Times(SmallBig(2 * 2 * 3 * 7919), SmallBig(4294967291)), Dec("100000000003")), Mersenne(1279));
  ASSERT_EQ(Factorise(n, f.factors, f.exponents, ParametersControl()), FactorComplete);
  EXPECT_EQ(CompareBig(TablesProduct(f), n), BigEqual);
  EXPECT_EQ(f.exponents.entry[0], 6);
  for (int i = 1; i <= f.exponents.entry[0]; ++i) EXPECT_TRUE(IsProbablePrime(f.factors.cell[i]));
}

}  // namespace
