// Factorise and DivisorSum: known cases, brute force for small n, numbers built from known
// prime powers (wide ones checked with the word-by-word arithmetic), and sums that do not fit.
#include <random>
#include <vector>

#include "bignum/limbs.h"
#include "tests/factor/factor_oracle.h"
#include "tests/factor/test_values.h"
#include "tests/support/literal_bignum.h"

namespace {

using FactoriseTest = FactorTest;

struct SumCase {
  const char* n;
  const char* factors;
  const char* sigma;
  const char* next;
};

TEST_F(FactoriseTest, KnownCases) {
  const SumCase cases[] = {
      {"1", "1", "1", "0"},
      {"12", "2^2 * 3", "28", "16"},
      {"276", "2^2 * 3 * 23", "672", "396"},
      {"1024", "2^10", "2047", "1023"},
      {"6", "2 * 3", "12", "6"},
      {"28", "2^2 * 7", "56", "28"},
      {"220", "2^2 * 5 * 11", "504", "284"},
      {"284", "2^2 * 71", "504", "220"},
      {"7919", "7919", "7920", "1"},
      {"7927", "7927", "7928", "1"},  // prime by the stop rule
      {"62837329", "7927^2", "62845257", "7928"},
      {"18446744073709551557", "18446744073709551557", "18446744073709551558", "1"},
      {"2037035976334486086268445688409378161051468393665936250636140449354381299763336706183397533",
       "2037035976334486086268445688409378161051468393665936250636140449354381299763336706183397533",
       "2037035976334486086268445688409378161051468393665936250636140449354381299763336706183397534", "1"},
  };
  for (const SumCase& c : cases) {
    const BigNumber n = Dec(c.n);
    ASSERT_EQ(Factorise(n, f.factors, f.exponents), FactorComplete) << c.n;
    EXPECT_EQ(TablesText(f.factors, f.exponents), c.factors) << c.n;
    BigNumber sigma;
    BigNumber next;
    ASSERT_TRUE(DivisorSum(n, sigma, next, f.factors, f.exponents)) << c.n;
    EXPECT_EQ(Text(sigma), c.sigma) << c.n;
    EXPECT_EQ(Text(next), c.next) << c.n;
  }
}

// Near 2^512: exponents above 255, and sums that no longer fit a cell.
TEST_F(FactoriseTest, SumsNearTheTopOfTheRange) {
  BigNumber sigma;
  BigNumber next;
  BigNumber n;  // 105 * 2^505: sigma - n is about 2.2 * 2^512
  literal::FromWide(
      literal::MultiplyWide(literal::ToWide(PowerOfTwoPlus(505, 0)), literal::ToWide(SmallBig(105))), n);
  ASSERT_EQ(Factorise(n, f.factors, f.exponents), FactorComplete);
  EXPECT_EQ(TablesText(f.factors, f.exponents), "2^505 * 3 * 5 * 7");
  EXPECT_FALSE(DivisorSum(n, sigma, next, f.factors, f.exponents));

  n = PowerOfTwoPlus(511, 0);  // sigma = 2^512 - 1, next = 2^511 - 1
  ASSERT_EQ(Factorise(n, f.factors, f.exponents), FactorComplete);
  EXPECT_EQ(TablesText(f.factors, f.exponents), "2^511");
  ASSERT_TRUE(DivisorSum(n, sigma, next, f.factors, f.exponents));
  EXPECT_EQ(CompareBig(sigma, PowerOfTwoPlus(512, -1)), BigEqual);
  EXPECT_EQ(CompareBig(next, PowerOfTwoPlus(511, -1)), BigEqual);

  n = PowerOfTwoPlus(512, -569);  // prime: sigma = n + 1, next = 1
  ASSERT_EQ(Factorise(n, f.factors, f.exponents), FactorComplete);
  ASSERT_TRUE(DivisorSum(n, sigma, next, f.factors, f.exponents));
  EXPECT_EQ(CompareBig(sigma, PowerOfTwoPlus(512, -568)), BigEqual);
  EXPECT_EQ(Text(next), "1");

  literal::Wide power = literal::ToWide(SmallBig(1));  // 3^323, the highest power of 3 below 2^512
  for (int i = 0; i < 323; ++i) power = literal::MultiplyWide(power, literal::ToWide(SmallBig(3)));
  ASSERT_TRUE(literal::FromWide(power, n));
  ASSERT_EQ(Factorise(n, f.factors, f.exponents), FactorComplete);
  EXPECT_EQ(TablesText(f.factors, f.exponents), "3^323");
  ASSERT_TRUE(DivisorSum(n, sigma, next, f.factors, f.exponents));
  BigNumber twice;  // next = (3^323 - 1) / 2
  AddBig(next, next, twice);
  AddSmallBig(twice, 1);
  EXPECT_EQ(CompareBig(twice, n), BigEqual);
}

// Every n up to 30000: the prime powers rebuild n, the factors are primes, and the sum is the
// sum of the divisors counted one by one.
TEST_F(FactoriseTest, SmallNumbersByBruteForce) {
  for (uint64_t n = 1; n <= 30000; ++n) {
    const BigNumber cell = SmallBig(n);
    ASSERT_EQ(Factorise(cell, f.factors, f.exponents), FactorComplete) << n;
    uint64_t product = 1;
    for (int i = 1; i <= f.exponents.entry[0]; ++i) {
      const uint64_t p = CellToU64(f.factors.cell[i]);
      ASSERT_TRUE(PlainIsPrime(p) || n == 1) << n;
      for (int e = 0; e < f.exponents.entry[i]; ++e) product *= p;
    }
    ASSERT_EQ(product, n);
    uint64_t sum = 0;
    for (uint64_t d = 1; d * d <= n; ++d) {
      if (n % d == 0) sum += d + (d * d == n ? 0 : n / d);
    }
    BigNumber sigma;
    BigNumber next;
    ASSERT_TRUE(DivisorSum(cell, sigma, next, f.factors, f.exponents));
    ASSERT_EQ(CellToU64(sigma), sum) << n;
    ASSERT_EQ(CellToU64(next), sum - n) << n;
  }
}

// Random 64-bit numbers: distinct factors that are primes (the plain test with 12 bases is
// exact below 2^64), whose powers rebuild n.
TEST_F(FactoriseTest, RandomSixtyFourBitNumbers) {
  std::mt19937_64 random(3);
  int complete = 0;
  for (int round = 0; round < 400; ++round) {
    const uint64_t n = random() >> (round % 40);
    if (n == 0) continue;
    if (Factorise(U64ToCell(n), f.factors, f.exponents) != FactorComplete) continue;
    ++complete;
    unsigned __int128 product = 1;
    for (int i = 1; i <= f.exponents.entry[0]; ++i) {
      const BigNumber& p = f.factors.cell[i];
      const bool prime =
          FitsU64(p) && CellToU64(p) >> 32 == 0 ? PlainIsPrime(CellToU64(p)) : OracleIsProbablePrime(p, 12);
      ASSERT_TRUE(prime || n == 1) << n;
      for (int j = 1; j < i; ++j) ASSERT_NE(CompareBig(f.factors.cell[j], p), BigEqual) << n;
      for (int e = 0; e < f.exponents.entry[i]; ++e) product *= CellToU64(p);
    }
    ASSERT_TRUE(product == n) << n;
  }
  EXPECT_GT(complete, 390);
}

// Numbers built from known primes and exponents, up to 2^512, with up to 70 distinct primes
// and several above the table: the tables hold exactly those prime powers, and the sums agree with sigma
// formed from the construction in the word-by-word arithmetic.
TEST_F(FactoriseTest, NumbersOfKnownFactorisation) {
  std::mt19937_64 random(9);
  parameters.seedCount = 1;
  std::vector<BigNumber> searchPrimes;  // within reach of the factor search
  std::vector<BigNumber> lastPrimes;    // left as the last cofactor (a square would not split)
  for (int bits : {14, 20, 24, 28, 60, 100, 200, 300}) {
    BigNumber p = PowerOfTwoPlus(bits, static_cast<int>(random() % 1000));
    NextPrime(p, parameters.seedCount);
    (bits <= 28 ? searchPrimes : lastPrimes).push_back(p);
  }
  parameters = Parameters{};
  int checked = 0;
  for (int round = 0; round < 60; ++round) {
    struct Power {
      BigNumber p;
      int e;
    };
    std::vector<Power> powers;
    if (round == 0) {  // the product of the first 70 primes
      for (int i = 0; i < 70; ++i) powers.push_back({SmallBig(PrimeTable[i]), 1});
    } else {
      for (int i = 0; i < TrialPrimeCount; i += 1 + static_cast<int>(random() % 300)) {
        powers.push_back({SmallBig(PrimeTable[i]), 1 + static_cast<int>(random() % 4)});
      }
      for (int k = static_cast<int>(random() % 4); k >= 0; --k) {
        const BigNumber& p =
            k == 0 ? lastPrimes[random() % lastPrimes.size()] : searchPrimes[random() % searchPrimes.size()];
        bool seen = false;
        for (const Power& q : powers) seen = seen || CompareBig(q.p, p) == BigEqual;
        if (!seen) powers.push_back({p, k == 0 ? 1 : 1 + static_cast<int>(random() % 2)});
      }
    }
    literal::Wide n = literal::ToWide(SmallBig(1));
    literal::Wide sigma = literal::ToWide(SmallBig(1));
    for (const Power& q : powers) {
      literal::Wide term = literal::ToWide(SmallBig(1));
      literal::Wide power = literal::ToWide(SmallBig(1));
      for (int e = 0; e < q.e; ++e) {
        power = literal::MultiplyWide(power, literal::ToWide(q.p));
        term = literal::AddWide(term, power);
      }
      n = literal::MultiplyWide(n, power);
      sigma = literal::MultiplyWide(sigma, term);
    }
    BigNumber cell;
    if (!literal::FromWide(n, cell)) continue;
    ++checked;
    ASSERT_EQ(Factorise(cell, f.factors, f.exponents), FactorComplete) << Text(cell);
    ASSERT_EQ(f.exponents.entry[0], powers.size()) << Text(cell);
    for (const Power& q : powers) {
      int found = 0;
      for (int i = 1; i <= f.exponents.entry[0]; ++i) {
        if (CompareBig(f.factors.cell[i], q.p) == BigEqual && f.exponents.entry[i] == q.e) ++found;
      }
      EXPECT_EQ(found, 1) << Text(q.p) << " in " << Text(cell);
    }
    BigNumber expectedNext;
    const bool fits = literal::FromWide(literal::AbsDiffWide(sigma, n), expectedNext);
    BigNumber s;
    BigNumber next;
    ASSERT_EQ(DivisorSum(cell, s, next, f.factors, f.exponents), fits) << Text(cell);
    if (fits) {
      EXPECT_EQ(Text(next), Text(expectedNext)) << Text(cell);
    }
  }
  EXPECT_GT(checked, 40);
}

}  // namespace
