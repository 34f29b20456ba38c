// Factorisations side by side on several threads: each gives the tables, the status and the
// poll calls it gives alone, so no state is shared between them.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bignum/limbs.h"
#include "factor/factorise.h"
#include "tests/factor/test_values.h"

namespace {

using FactoriseThreads = FactorTest;

struct Outcome {
  uint16_t status;
  std::string tables;
  long polls;
  bool operator==(const Outcome&) const = default;
};

// Factorises every number with a poll of its own that counts its calls.
std::vector<Outcome> FactoriseAll(const std::vector<BigNumber>& numbers) {
  std::vector<Outcome> outcomes;
  Factorisation f;
  for (const BigNumber& n : numbers) {
    long polls = 0;
    FactorControl control;
    control.effortDigits = 0;  // rho alone: its give-up shows in the tables
    control.poll = [&polls] {
      ++polls;
      return false;
    };
    const uint16_t status = Factorise(n, f.factors, f.exponents, control);
    outcomes.push_back({status, TablesText(f.factors, f.exponents), polls});
  }
  return outcomes;
}

// Numbers that keep the factor search busy: products of two random primes of 24 to 31 bits
// times a small part, and one wide number whose search gives up.
std::vector<BigNumber> SearchNumbers(uint32_t seed) {
  std::mt19937_64 random(seed);
  std::vector<BigNumber> numbers;
  auto randomPrime = [&random](int bits) {
    for (;;) {
      const uint64_t candidate = (random() >> (64 - bits)) | (1ull << (bits - 1)) | 1;
      bool prime = true;
      for (uint64_t d = 3; d * d <= candidate && prime; d += 2) prime = candidate % d != 0;
      if (prime) return candidate;
    }
  };
  for (int i = 0; i < 24; ++i) {
    const uint64_t p = randomPrime(24 + i % 8);
    const uint64_t q = randomPrime(24 + (i * 3) % 8);
    numbers.push_back(U64ToCell(p * q * (1 + i % 3)));  // below 3 * 2^62
  }
  numbers.push_back(Dec("30423614405479275550574433547812"));  // 12 (2^50 + 55) (2^51 + 21)
  return numbers;
}

TEST_F(FactoriseThreads, SideBySideGiveTheTablesOfEachAlone) {
  const std::vector<BigNumber> first = SearchNumbers(11);
  const std::vector<BigNumber> second = SearchNumbers(12);
  const std::vector<Outcome> firstAlone = FactoriseAll(first);
  const std::vector<Outcome> secondAlone = FactoriseAll(second);

  // The alone results are right: every complete table multiplies back to its number.
  for (size_t i = 0; i < first.size(); ++i) {
    if (firstAlone[i].status != FactorComplete) continue;
    Factorisation f;
    ASSERT_EQ(Factorise(first[i], f.factors, f.exponents), FactorComplete);
    unsigned __int128 product = 1;
    for (int k = 1; k <= f.exponents.entry[0]; ++k) {
      for (int e = 0; e < f.exponents.entry[k]; ++e) product *= CellToU64(f.factors.cell[k]);
    }
    EXPECT_TRUE(product == CellToU64(first[i])) << Text(first[i]);
  }
  EXPECT_EQ(firstAlone.back().status, FactorFailed);

  std::vector<Outcome> firstTogether;
  std::vector<Outcome> secondTogether;
  std::thread a([&] { firstTogether = FactoriseAll(first); });
  std::thread b([&] { secondTogether = FactoriseAll(second); });
  a.join();
  b.join();
  EXPECT_EQ(firstTogether, firstAlone);
  EXPECT_EQ(secondTogether, secondAlone);
}

}  // namespace
