// The quadratic sieve splits composites of 30 to 50 digits made from seeded primes; the same
// factor comes out on one thread and several; the poll stops it.
#include "factor/siqs/siqs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "bignum/decimal.h"
#include "bignum/limbs.h"
#include "factor/factorise.h"
#include "factor/siqs/siqs_run.h"
#include "tests/factor/seeded_primes.h"

namespace {

struct SplitCase {
  const char* name;
  std::vector<int> digits;  // of the prime factors
  uint64_t seed;
};

class SiqsSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SiqsSplit, FindsAProperDivisorMadeOfTheFactors) {
  const SplitCase& c = GetParam();
  BigNumber n = SmallBig(1);
  std::vector<BigNumber> primes;
  for (size_t i = 0; i < c.digits.size(); ++i) {
    primes.push_back(SeededPrime(c.digits[i], c.seed + i));
    n = Product(n, primes.back());
  }
  FactorControl control;
  BigNumber f{};
  ASSERT_EQ(SiqsFindFactor(n, control, f), FactorComplete) << BigToDecimal(n);
  ExpectProperDivisor(n, f);
  // Every prime divides either the factor or its cofactor, never both.
  BigNumber rest{}, r{};
  DivModBig(n, f, rest, r);
  for (const BigNumber& p : primes) {
    BigNumber q1{}, r1{}, q2{}, r2{};
    DivModBig(f, p, q1, r1);
    DivModBig(rest, p, q2, r2);
    const bool inFactor = CompareBig(r1, SmallBig(0)) == BigEqual;
    const bool inRest = CompareBig(r2, SmallBig(0)) == BigEqual;
    EXPECT_NE(inFactor, inRest) << BigToDecimal(p);
  }
}

INSTANTIATE_TEST_SUITE_P(Composites, SiqsSplit,
                         ::testing::Values(SplitCase{"C30", {15, 15}, 30}, SplitCase{"C40", {20, 20}, 40},
                                           SplitCase{"C50", {25, 25}, 50},
                                           SplitCase{"ThreePrimesC42", {13, 14, 15}, 42}),
                         [](const ::testing::TestParamInfo<SplitCase>& info) {
                           return std::string(info.param.name);
                         });

// Every size from 28 to 40 digits, three numbers each: the choice of the primes of a and the
// factor base must fit every size, not just the table's rows.
TEST(SiqsSizes, SplitsEverySizeFrom28To40Digits) {
  for (int digits = 28; digits <= 40; ++digits) {
    for (uint64_t seed = 0; seed < 3; ++seed) {
      const BigNumber n = Product(SeededPrime(digits / 2, 7000 + 10 * digits + seed),
                                  SeededPrime(digits - digits / 2, 7500 + 10 * digits + seed));
      FactorControl control;
      BigNumber f{};
      ASSERT_EQ(SiqsFindFactor(n, control, f), FactorComplete) << BigToDecimal(n);
      ExpectProperDivisor(n, f);
    }
  }
}

// The small sizes the cofactor split sends to the sieve, from numbers that fit one word (where
// the square root's word of base primes may exceed n) to 27 digits.
TEST(SiqsSizes, SplitsEverySizeFrom19To27Digits) {
  int belowWord = 0;
  for (int digits = 19; digits <= 27; ++digits) {
    for (uint64_t seed = 0; seed < 4; ++seed) {
      const BigNumber n = Product(SeededPrime(digits / 2, 8000 + 10 * digits + seed),
                                  SeededPrime(digits - digits / 2, 8500 + 10 * digits + seed));
      uint64_t limbsOfN[limbs::CellLimbs];
      belowWord += limbs::Load(n, limbsOfN) == 1 ? 1 : 0;
      FactorControl control;
      BigNumber f{};
      ASSERT_EQ(SiqsFindFactor(n, control, f), FactorComplete) << BigToDecimal(n);
      ExpectProperDivisor(n, f);
    }
  }
  EXPECT_GT(belowWord, 0);
}

// The matrix through block Lanczos at sizes the table leaves to the dense elimination.
TEST(SiqsLanczos, SplitsWithBlockLanczosAtAnySize) {
  for (const int digits : {30, 40, 46}) {
    const BigNumber n =
        Product(SeededPrime(digits / 2, 8100 + digits), SeededPrime(digits - digits / 2, 8200 + digits));
    siqs::SiqsParameters parameters = siqs::SiqsParametersFor(digits);
    parameters.lanczosRows = 0;
    FactorControl control;
    BigNumber f{};
    ASSERT_EQ(siqs::SiqsRun(n, control, parameters, f, nullptr), FactorComplete) << BigToDecimal(n);
    ExpectProperDivisor(n, f);
  }
}

TEST(SiqsThreads, SameFactorOnOneThreadAndMany) {
  const BigNumber n = Product(SeededPrime(20, 4501), SeededPrime(21, 4502));
  BigNumber first{};
  FactorControl control;
  ASSERT_EQ(SiqsFindFactor(n, control, first), FactorComplete);
  ExpectProperDivisor(n, first);
  for (unsigned threads : {3u, 8u}) {
    control.threads = threads;
    BigNumber f{};
    ASSERT_EQ(SiqsFindFactor(n, control, f), FactorComplete) << threads;
    EXPECT_EQ(BigToDecimal(f), BigToDecimal(first)) << threads;
  }
}

// A poll that answers true from its k-th call on.
TEST(SiqsStopThreads, PollTrueStopsWithInterrupted) {
  const BigNumber n = Product(SeededPrime(25, 5001), SeededPrime(25, 5002));
  for (unsigned threads : {1u, 4u}) {
    for (int k : {1, 2, 30}) {
      int calls = 0;
      FactorControl control;
      control.threads = threads;
      control.poll = [&calls, k] { return ++calls >= k; };
      BigNumber f{};
      EXPECT_EQ(SiqsFindFactor(n, control, f), FactorInterrupted) << k << " " << threads;
      EXPECT_EQ(calls, k);
    }
  }
}

// The last polls come from the filtering, the elimination and the square roots: a poll that
// turns true there stops the run too.
TEST(SiqsStop, PollTrueAfterTheSievingStillStops) {
  const BigNumber n = Product(SeededPrime(20, 5101), SeededPrime(20, 5102));
  int total = 0;
  FactorControl control;
  control.poll = [&total] {
    ++total;
    return false;
  };
  BigNumber f{};
  ASSERT_EQ(SiqsFindFactor(n, control, f), FactorComplete);
  ExpectProperDivisor(n, f);
  for (int k = total; k > total - 4 && k > 0; --k) {
    int calls = 0;
    control.poll = [&calls, k] { return ++calls >= k; };
    EXPECT_EQ(SiqsFindFactor(n, control, f), FactorInterrupted) << k << " of " << total;
    EXPECT_EQ(calls, k);
  }
}

TEST(Siqs, ProgressReportsRelationsTowardsTheNeed) {
  const BigNumber n = Product(SeededPrime(20, 6001), SeededPrime(21, 6002));
  FactorControl control;
  std::vector<FactorProgress> reports;
  control.progress = [&reports](const FactorProgress& p) { reports.push_back(p); };
  BigNumber f{};
  ASSERT_EQ(SiqsFindFactor(n, control, f), FactorComplete);
  ASSERT_FALSE(reports.empty());
  const FactorProgress& last = reports.back();
  EXPECT_STREQ(last.method, "SIQS");
  EXPECT_EQ(last.digits, 41);
  EXPECT_GT(last.needed, 0u);
  EXPECT_GE(last.done, last.needed);
}

}  // namespace
