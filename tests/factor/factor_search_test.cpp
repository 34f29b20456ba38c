// The factor search: the orders in which factors are found, agreement with the step-by-step
// search on random composites, the poll, and giving up.
#include "factor/factor_search.h"

#include <random>

#include "bignum/limbs.h"
#include "tests/factor/factor_oracle.h"
#include "tests/factor/seeded_primes.h"
#include "tests/factor/test_values.h"
#include "tests/support/literal_bignum.h"

namespace {

using FactorSearchTest = FactorTest;

// FindFactor on n from initialShift against the step-by-step search: the same status, last
// shift and factor. Gives the last shift.
uint16_t ExpectSameAsTheStepByStepSearch(const BigNumber& n) {
  uint16_t shift = parameters.initialShift;
  uint16_t expectedShift = shift;
  BigNumber factor{};
  BigNumber expected{};
  long polls = 0;
  const uint16_t status = FindFactor(n, shift, factor, ParametersControl());
  EXPECT_EQ(status, OracleFindFactor(n, expectedShift, expected, polls)) << Text(n);
  EXPECT_EQ(shift, expectedShift) << Text(n);
  if (status == FactorComplete) {
    EXPECT_EQ(Text(factor), Text(expected)) << Text(n);
  }
  return expectedShift;
}

struct OrderCase {
  const char* n;
  const char* factors;
};

TEST_F(FactorSearchTest, FactorsComeInTheSearchOrder) {
  const OrderCase cases[] = {
      {"62884891", "7933 * 7927"},             // 7927 * 7933
      {"65152013", "8219 * 7927"},             // 7927 * 8219: the second shift finds 8219
      {"502638933763", "7933 * 7993 * 7927"},  // 7927 * 7933 * 7993: 7933 * 7993 rejected
      {"62837329", "7927^2"},                  // 7927 * 7927
  };
  for (const OrderCase& c : cases) {
    EXPECT_EQ(Factorise(Dec(c.n), f.factors, f.exponents), FactorComplete) << c.n;
    EXPECT_EQ(TablesText(f.factors, f.exponents), c.factors) << c.n;
  }
}

TEST_F(FactorSearchTest, ShiftOfTheAttemptThatFound) {
  struct {
    const char* n;
    uint16_t shift;
    const char* factor;
  } cases[] = {
      {"62884891", 1, "7933"},
      {"65152013", 2, "8219"},
      {"502638933763", 2, "7933"},
  };
  for (const auto& c : cases) {
    uint16_t shift = 1;
    BigNumber factor;
    EXPECT_EQ(FindFactor(Dec(c.n), shift, factor, ParametersControl()), FactorComplete) << c.n;
    EXPECT_EQ(shift, c.shift) << c.n;
    EXPECT_EQ(Text(factor), c.factor) << c.n;
  }
  // The reference itself follows the definition: 7933 after 84 polls (the attempt's start,
  // 63 batch steps of the stages 1 to 32, four batches of 5 in the stage 64).
  uint16_t shift = 1;
  BigNumber factor;
  long polls = 0;
  EXPECT_EQ(OracleFindFactor(Dec("62884891"), shift, factor, polls), FactorComplete);
  EXPECT_EQ(polls, 84);
}

// Composites p * m (p a prime of 16 to 22 bits, m a prime of any word count) and products of
// three primes just above the table, with varied parameters: the same status, factor and last
// shift as the step-by-step search.
TEST_F(FactorSearchTest, AgreesWithTheStepByStepSearch) {
  std::mt19937_64 random(5);
  auto prime = [&](int words, int topBits) {
    BigNumber m{};
    m.length = static_cast<uint16_t>(2 * words);
    for (int i = 0; i < words; ++i) m.word[i] = static_cast<uint16_t>(random());
    m.word[words - 1] = static_cast<uint16_t>((m.word[words - 1] >> (16 - topBits)) | (1u << (topBits - 1)));
    parameters.seedCount = 1;  // probable primes are enough here
    NextPrime(m, parameters.seedCount);
    return m;
  };
  for (int round = 0; round < 56; ++round) {
    parameters = Parameters{};
    BigNumber p = prime(round < 16 ? 1 : 2, round < 16 ? 14 : 1 + round % 6);
    BigNumber m = round < 16 ? prime(1, 14) : prime(1 + (round * 7) % 30, 16);
    literal::Wide w = literal::MultiplyWide(literal::ToWide(p), literal::ToWide(m));
    if (round < 16) w = literal::MultiplyWide(w, literal::ToWide(prime(1, 14)));
    parameters = Parameters{};
    parameters.gcdPeriod = static_cast<uint16_t>(round % 4 == 3 ? 0 : 1 + round % 9);
    parameters.initialValue = static_cast<uint16_t>(round % 5 == 4 ? 65535 : 2 + round % 4);
    parameters.initialShift = static_cast<uint16_t>(1 + round % 3);
    BigNumber n;
    ASSERT_TRUE(literal::FromWide(w, n));
    ExpectSameAsTheStepByStepSearch(n);
  }
}

// Moduli of two limbs (2^64 to 2^128), each a product of three to seven primes of 16 to 24
// bits, with varied parameters and long batches: the attempts there often meet a composite
// candidate or g = n, and the two-limb kernel must give the step-by-step search's results.
TEST_F(FactorSearchTest, TwoLimbModuliAgreeWithTheStepByStepSearch) {
  std::mt19937_64 random(77);
  auto prime = [&](int bits) {
    BigNumber p = U64ToCell((random() | (uint64_t{1} << 63)) >> (64 - bits));
    NextPrime(p);
    return p;
  };
  int raised = 0;
  int checked = 0;
  for (int round = 0; checked < 48; ++round) {
    parameters = Parameters{};
    literal::Wide w = literal::ToWide(prime(16 + round % 9));
    for (int k = 2 + round % 6; k > 0; --k)
      w = literal::MultiplyWide(w, literal::ToWide(prime(16 + (round + k) % 9)));
    BigNumber n;
    if (!literal::FromWide(w, n) || n.length <= 8 || n.length > 16) continue;
    ++checked;
    parameters.gcdPeriod =
        static_cast<uint16_t>(round % 7 == 3 ? 0 : (round % 2 ? 50 + round * 37 % 2000 : 1 + round % 11));
    parameters.initialValue = static_cast<uint16_t>(round % 5 == 4 ? 65535 : 2 + round % 4);
    parameters.initialShift = static_cast<uint16_t>(1 + round % 3);
    parameters.seedCount = static_cast<uint16_t>(1 + round % 20);
    if (ExpectSameAsTheStepByStepSearch(n) != parameters.initialShift) ++raised;
  }
  EXPECT_GT(raised, 5) << "failed attempts are part of what is compared";
}

// p * m with p a prime of 16 to 26 bits and n on either side of 2^124 and 2^188 (where the
// values of two and three limbs stop being kept below 3n) and just below 2^128 and 2^192: the
// same results as the step-by-step search on both kinds of kernels.
TEST_F(FactorSearchTest, ModuliAtTheEdgesOfTheLooseRangeAgreeWithTheStepByStepSearch) {
  std::mt19937_64 random(124);
  for (const LooseEdge& edge : LooseEdges) {
    for (int round = 0; round < 6; ++round) {
      parameters = Parameters{};
      BigNumber p = U64ToCell((random() >> (64 - 16 - 2 * round)) | (uint64_t{1} << (15 + 2 * round)));
      NextPrime(p);
      const BigNumber n = Product(p, PrimeAcrossPowerOfTwo(p, edge));
      parameters.gcdPeriod = static_cast<uint16_t>(1 + round * 7);
      parameters.initialValue = static_cast<uint16_t>(2 + round);
      ExpectSameAsTheStepByStepSearch(n);
    }
  }
}

// Semiprimes of primes just above the table whose first attempts fail (g = n after the replay),
// and one that the bound stops: the failed attempts follow the definition too.
TEST_F(FactorSearchTest, FailedAttemptsAgreeWithTheStepByStepSearch) {
  struct {
    const char* n;
    uint16_t bound;
    uint16_t status;
    uint16_t shift;
  } cases[] = {
      {"65152013", 5, FactorComplete, 2}, {"63408469", 5, FactorComplete, 2},
      {"74674157", 5, FactorComplete, 3}, {"84272341", 5, FactorComplete, 3},
      {"74674157", 2, FactorFailed, 2},
  };
  for (const auto& c : cases) {
    parameters.shiftBound = c.bound;
    const BigNumber n = Dec(c.n);
    uint16_t shift = 1;
    uint16_t expectedShift = 1;
    BigNumber factor{};
    BigNumber expected{};
    long polls = 0;
    EXPECT_EQ(FindFactor(n, shift, factor, ParametersControl()), c.status) << c.n;
    EXPECT_EQ(OracleFindFactor(n, expectedShift, expected, polls), c.status) << c.n;
    EXPECT_EQ(shift, c.shift) << c.n;
    EXPECT_EQ(expectedShift, c.shift) << c.n;
    if (c.status == FactorComplete) {
      EXPECT_EQ(Text(factor), Text(expected)) << c.n;
    }
  }
}

int pollCalls = 0;
int pollEscAt = 0;
bool CountingPoll() { return ++pollCalls == pollEscAt; }

TEST_F(FactorSearchTest, EscapeKeepsExactlyTheSmallFactors) {
  // 60 * 7927 * 8219, and 12 * (2^50 + 55) * (2^51 + 21) for the wide path
  const OrderCase cases[] = {{"3909120780", "2^2 * 3 * 5"}, {"30423614405479275550574433547812", "2^2 * 3"}};
  for (const OrderCase& c : cases) {
    for (int escAt : {1, 2, 100}) {
      pollCalls = 0;
      pollEscAt = escAt;
      FactorControl control;
      control.poll = CountingPoll;
      EXPECT_EQ(Factorise(Dec(c.n), f.factors, f.exponents, control), FactorInterrupted) << c.n;
      EXPECT_EQ(TablesText(f.factors, f.exponents), c.factors) << c.n;
      EXPECT_EQ(pollCalls, escAt) << "the search stops at the poll that saw Esc";
    }
  }
}

TEST_F(FactorSearchTest, GivesUpAfterTheLastShift) {
  // 7927 * 8219 needs the shift 2: with the bound 1, or a bound below the first shift (one
  // attempt all the same), it is not split.
  for (uint16_t bound : {0, 1}) {
    parameters.shiftBound = bound;
    uint16_t shift = 1;
    BigNumber factor;
    EXPECT_EQ(FindFactor(Dec("65152013"), shift, factor, ParametersControl()), FactorFailed);
    EXPECT_EQ(shift, 1);
  }
  // (2^50 + 55) * (2^51 + 21) is out of reach of five attempts of 2^17 steps.
  parameters = Parameters{};
  pollCalls = 0;
  pollEscAt = -1;
  FactorControl control;
  control.poll = CountingPoll;
  control.effortDigits = 0;  // rho alone
  EXPECT_EQ(Factorise(Dec("30423614405479275550574433547812"), f.factors, f.exponents, control),
            FactorFailed);
  EXPECT_EQ(TablesText(f.factors, f.exponents), "2^2 * 3");
  EXPECT_EQ(pollCalls, 5 * (1 + 65535));  // every attempt ran all its stages
}

// A prime of `bits` bits (at most 36) from rng, proved by trial division.
uint64_t TrialPrime(std::mt19937_64& rng, int bits) {
  for (uint64_t c = (rng() >> (65 - bits)) | (uint64_t{1} << (bits - 1)) | 1;; c += 2) {
    bool prime = c > 1;
    for (uint64_t d = 2; d * d <= c && prime; ++d) prime = c % d != 0;
    if (prime) return c;
  }
}

// SplitComposite64 on products of proved primes: the factor is one of the primes (so a proper
// divisor that multiplies back), with the factor search's settings at their least, since the
// one-limb split keeps its own.
TEST_F(FactorSearchTest, SplitComposite64GivesOneOfTheKnownPrimes) {
  struct Shape {
    int bits[3];  // 0: no third prime
  };
  const Shape shapes[] = {{{16, 16, 0}}, {{12, 36, 0}},  {{31, 32, 0}},
                          {{32, 32, 0}}, {{20, 20, 20}}, {{8, 24, 30}}};
  parameters.shiftBound = 1;
  parameters.gcdPeriod = 1;
  std::mt19937_64 rng(64);
  for (const Shape& shape : shapes) {
    for (int i = 0; i < 12; ++i) {
      uint64_t prime[3];
      uint64_t n = 1;
      int count = 0;
      for (int b : shape.bits) {
        if (b != 0) n *= prime[count++] = TrialPrime(rng, b);
      }
      const uint64_t f = SplitComposite64(n);
      bool known = false;
      for (int k = 0; k < count; ++k) known = known || f == prime[k];
      ASSERT_TRUE(known) << n << " gave " << f;
      ASSERT_EQ(f * (n / f), n);
    }
  }
  // Squares of primes and an even number.
  struct Case {
    uint64_t n;
    uint64_t factor;
  };
  const Case cases[] = {
      {4294967291ull * 4294967291ull, 4294967291ull}, {65521ull * 65521ull, 65521}, {2 * 4294967291ull, 2}};
  for (const Case& c : cases) ASSERT_EQ(SplitComposite64(c.n), c.factor) << c.n;
}

}  // namespace
