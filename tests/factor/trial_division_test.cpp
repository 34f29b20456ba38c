// Trial division: the table itself, the stop rule, the cofactor left, and the wide path.
#include <random>
#include <vector>

#include "tests/factor/factor_oracle.h"
#include "tests/factor/test_values.h"
#include "tests/support/literal_bignum.h"

namespace {

using TrialDivisionTest = FactorTest;

TEST_F(TrialDivisionTest, TableHoldsTheFirstThousandPrimes) {
  uint64_t candidate = 1;
  for (int i = 0; i < TrialPrimeCount; ++i) {
    do ++candidate;
    while (!PlainIsPrime(candidate));
    ASSERT_EQ(PrimeTable[i], candidate) << "entry " << i;
  }
  EXPECT_EQ(PrimeTable[TrialPrimeCount - 1], 7919);
}

struct TrialCase {
  const char* n;
  bool complete;
  const char* factors;   // the tables afterwards
  const char* cofactor;  // n afterwards
};

TEST_F(TrialDivisionTest, Cases) {
  const TrialCase cases[] = {
      {"1", true, "1", "1"},
      {"8", true, "2^3", "1"},
      {"12", true, "2^2 * 3", "3"},
      {"7927", true, "7927", "7927"},                               // stops at 97, 97 * 97 > 7927
      {"62710561", true, "7919^2", "1"},                            // 7919^2
      {"62837329", false, "", "62837329"},                          // 7927^2: untouched
      {"18446744073709551557", false, "", "18446744073709551557"},  // 2^64 - 59, prime
      {"1886546730", false, "2 * 3 * 5", "62884891"},               // 30 * 7927 * 7933
      // wide numbers: 2^70 * 3; (2^127 - 1) * 15; 2^80 * 7919^3 * 7927 * 7933
      {"3541774862152233910272", true, "2^70 * 3", "3"},
      {"2552117751907038475975309555738261585905", false, "3 * 5", "170141183460469231731687303715884105727"},
      {"37753480413001201456949374450855163822342144", false, "2^80 * 7919^3", "62884891"},
  };
  for (const TrialCase& c : cases) {
    BigNumber n = Dec(c.n);
    f.exponents.entry[0] = 0;
    EXPECT_EQ(TrialDivide(n, f.factors, f.exponents), c.complete) << c.n;
    EXPECT_EQ(TablesText(f.factors, f.exponents), c.factors) << c.n;
    EXPECT_EQ(Text(n), c.cofactor) << c.n;
  }
}

// For random numbers of every word count, built from table primes and a random rest: the
// recorded prime powers times the cofactor give n, the factors ascend and are primes, and an
// unfinished cofactor has no table prime in it.
TEST_F(TrialDivisionTest, RandomNumbersRebuildFromTheirFactors) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 400; ++round) {
    const int words = 1 + round % 32;
    literal::Wide value = literal::ToWide(SmallBig(1));
    for (int k = static_cast<int>(random() % 9); k > 0; --k) {
      const uint16_t p = PrimeTable[random() % (k % 2 == 0 ? 10 : TrialPrimeCount)];
      value = literal::MultiplyWide(value, literal::ToWide(SmallBig(p)));
    }
    while (value.length / 2 < words) {  // a random rest up to the word count
      literal::Wide w = literal::ToWide(SmallBig(1 + random() % 65535));
      value = literal::MultiplyWide(value, w);
    }
    BigNumber n;
    if (!literal::FromWide(value, n)) continue;
    const BigNumber original = n;
    f.exponents.entry[0] = 0;
    const bool complete = TrialDivide(n, f.factors, f.exponents);
    literal::Wide product = literal::ToWide(n);
    if (complete) product = literal::ToWide(SmallBig(1));
    uint64_t last = 0;
    for (int i = 1; i <= f.exponents.entry[0]; ++i) {
      const BigNumber& p = f.factors.cell[i];
      ASSERT_LE(p.length, 4);
      const uint64_t pv = p.word[0] | (p.length == 4 ? uint64_t{p.word[1]} << 16 : 0);
      EXPECT_TRUE(PlainIsPrime(pv) || (pv == 1 && i == 1)) << pv;
      EXPECT_GT(pv, last);
      last = pv;
      for (int e = 0; e < f.exponents.entry[i]; ++e)
        product = literal::MultiplyWide(product, literal::ToWide(p));
    }
    BigNumber rebuilt;
    ASSERT_TRUE(literal::FromWide(product, rebuilt));
    EXPECT_EQ(Text(rebuilt), Text(original)) << "round " << round;
    if (!complete) {
      for (int i = 0; i < TrialPrimeCount; ++i) {
        BigNumber q;
        BigNumber r;
        literal::DivModBig(n, SmallBig(PrimeTable[i]), q, r);
        ASSERT_FALSE(r.length == 2 && r.word[0] == 0) << PrimeTable[i];
      }
    }
  }
}

}  // namespace
