// The sieve of a range gives the primes the probable-prime test gives (exact for every record
// number) and trial division gives: at the bottom, across segments, at the top of the signed
// 32-bit range, and stepping from prime to prime.
#include "queries/range_sieve.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "factor/factorise.h"
#include "queries/target_table.h"
#include "tests/support/small_aliquot.h"

namespace {

bool ProbablePrime(int64_t n) { return n >= 2 && IsProbablePrime(LongToBigNumber(static_cast<int32_t>(n))); }

TEST(RangeSieve, AgreesWithTheProbablePrimeTestAndTrialDivision) {
  std::mt19937 random(20261225);
  struct Range {
    int64_t low;
    int64_t high;
  } ranges[] = {
      {0, 70000},                         // the bottom, 0 and 1 included, across a segment edge
      {2147483647 - 600000, 2147483647},  // the top of the record numbers
      {4294967295 - 1000, 4294967295},    // the top of the range a cell of two words holds
      {1000003, 1000003},                 // one prime
      {24, 28},                           // no prime
  };
  for (const Range& range : ranges) {
    SCOPED_TRACE(range.low);
    RangeSieve sieve(range.low, range.high);
    for (int64_t n = range.low; n <= range.high; ++n) {
      const bool prime = sieve.IsPrime(n);
      ASSERT_EQ(prime, ProbablePrime(n)) << n;
      if (n < 100000 || random() % 64 == 0) {
        ASSERT_EQ(prime, small_aliquot::IsPrime(static_cast<uint64_t>(n))) << n;
      }
    }
  }
}

TEST(RangeSieve, StepsFromPrimeToPrimeAsNextPrimeDoes) {
  for (const int64_t low : {int64_t{1}, int64_t{2}, int64_t{90}, int64_t{2147483647 - 300000}}) {
    const int64_t high = low + 300000 > 2147483647 ? 2147483647 : low + 300000;
    SCOPED_TRACE(low);
    RangeSieve sieve(low, high);
    BigNumber next = LongToBigNumber(static_cast<int32_t>(low - 1));
    NextPrime(next);
    for (int64_t p = sieve.NextPrime(low - 1); p != 0; p = sieve.NextPrime(p)) {
      ASSERT_EQ(p, static_cast<uint32_t>(BigNumberToLong(next)));
      NextPrime(next);
    }
    // The next prime after the last lies above the range.
    EXPECT_GT(static_cast<uint32_t>(BigNumberToLong(next)), static_cast<uint64_t>(high));
  }
  RangeSieve empty(5, 4);
  EXPECT_EQ(empty.NextPrime(0), 0);
}

}  // namespace
