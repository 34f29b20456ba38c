// The split of cofactors of at most 45 digits past rho: numbers built from known primes of every
// shape the plans meet (small primes rho takes, primes the curves take, balanced products for the
// sieve, powers), factored whole; each prime checked by the reference test and the number
// multiplied back word by word.
#include "factor/small_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "factor/factor_status.h"
#include "factor/past_rho.h"
#include "tests/factor/factor_oracle.h"
#include "tests/factor/seeded_primes.h"
#include "tests/factor/test_values.h"
#include "tests/support/literal_bignum.h"

namespace {

BigNumber CheckedPrime(int digits, uint64_t seed) {
  BigNumber p = SeededPrime(digits, seed);
  EXPECT_TRUE(OracleIsProbablePrime(p, 12)) << Text(p);
  return p;
}

BigNumber ProductOf(const std::vector<BigNumber>& parts) {
  literal::Wide w = literal::ToWide(SmallBig(1));
  for (const BigNumber& p : parts) w = literal::MultiplyWide(w, literal::ToWide(p));
  BigNumber n{};
  EXPECT_TRUE(literal::FromWide(w, n));
  return n;
}

std::vector<std::string> SortedTexts(const std::vector<BigNumber>& numbers) {
  std::vector<std::string> texts;
  for (const BigNumber& n : numbers) texts.push_back(Text(n));
  std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  return texts;
}

// n factored past rho gives exactly the distinct primes it was built from, each accepted by the
// reference test, and their powers divide n down to 1.
void ExpectFactoredInto(const std::vector<BigNumber>& parts, const FactorControl& control) {
  const BigNumber n = ProductOf(parts);
  SCOPED_TRACE(Text(n));
  std::vector<BigNumber> primes;
  ASSERT_EQ(FactorPastRho(n, control, primes), FactorComplete);
  EXPECT_EQ(SortedTexts(primes), SortedTexts(parts));
  BigNumber rest = n;
  for (const BigNumber& p : primes) {
    EXPECT_TRUE(OracleIsProbablePrime(p, 12)) << Text(p);
    for (;;) {
      BigNumber q{}, r{};
      literal::DivModBig(rest, p, q, r);
      if (literal::CompareBig(r, SmallBig(0)) != BigEqual) break;
      rest = q;
    }
  }
  EXPECT_EQ(literal::CompareBig(rest, SmallBig(1)), BigEqual);
}

std::vector<std::vector<BigNumber>> Shapes() {
  const BigNumber p128 = CheckedPrime(18, 30);
  const BigNumber m128 = PrimeAcrossPowerOfTwo(p128, LooseEdge{128, false});
  EXPECT_TRUE(OracleIsProbablePrime(m128, 12));
  const BigNumber p12 = CheckedPrime(12, 31);
  return {
      {SmallBig(7927), SmallBig(7933), CheckedPrime(20, 1)},         // primes rho takes, below 2^16
      {SmallBig(65537), SmallBig(65539), CheckedPrime(25, 2)},       // the first past 2^16
      {CheckedPrime(8, 3), CheckedPrime(8, 4), CheckedPrime(8, 5)},  // three for the curves
      {CheckedPrime(11, 6), CheckedPrime(13, 7)},                    // 24 digits
      {CheckedPrime(10, 8), CheckedPrime(15, 9), CheckedPrime(16, 10)},
      {CheckedPrime(12, 11), CheckedPrime(12, 12)},  // balanced: the sieve
      {CheckedPrime(15, 13), CheckedPrime(16, 14)},
      {CheckedPrime(20, 15), CheckedPrime(20, 16)},  // C40
      {CheckedPrime(22, 17), CheckedPrime(23, 18)},  // C45, the largest
      {p128, m128},                                  // just below 2^128
      {p12, p12, CheckedPrime(14, 19)},              // a square part
      {p12, p12, p12},                               // a cube
      {CheckedPrime(9, 20), CheckedPrime(9, 20), CheckedPrime(9, 21), CheckedPrime(9, 21)},  // a square
  };
}

TEST(SmallSplit, ProductsOfKnownPrimesOfEveryShapeUpTo45Digits) {
  const FactorControl control;
  for (const std::vector<BigNumber>& parts : Shapes()) ExpectFactoredInto(parts, control);
}

// Plans without rho, curves or sieve leave it all to the ladder of curves; a plan of the sieve
// alone to the sieve. Both still give every prime.
TEST(SmallSplit, OtherPlansGiveTheSamePrimes) {
  std::vector<SmallPlan> ladderOnly = {SmallPlan{0, 0, {}, false}};
  std::vector<SmallPlan> sieveOnly = {SmallPlan{0, 0, {}, false}, SmallPlan{20, 0, {}, true}};
  const std::vector<std::vector<BigNumber>> numbers = {
      {CheckedPrime(9, 40), CheckedPrime(25, 41)},
      {CheckedPrime(14, 42), CheckedPrime(16, 43)},
      {CheckedPrime(18, 44), CheckedPrime(19, 45)},
  };
  for (const std::vector<SmallPlan>* plans : {&ladderOnly, &sieveOnly}) {
    FactorControl control;
    control.smallPlans = plans;
    for (const std::vector<BigNumber>& parts : numbers) ExpectFactoredInto(parts, control);
  }
}

TEST(SmallSplit, TheSameFactorEveryRunAndAStopWhenAsked) {
  const BigNumber n = ProductOf({CheckedPrime(19, 50), CheckedPrime(21, 51)});
  const FactorControl control;
  BigNumber first{}, second{};
  ASSERT_EQ(SmallSplit(n, 40, control, first), FactorComplete);
  ASSERT_EQ(SmallSplit(n, 40, control, second), FactorComplete);
  ExpectProperDivisor(n, first);
  EXPECT_EQ(CompareBig(first, second), BigEqual);
  FactorControl stopped;
  stopped.poll = [] { return true; };
  BigNumber factor{};
  EXPECT_EQ(SmallSplit(n, 40, stopped, factor), FactorInterrupted);
}

}  // namespace
