// P-1 and ECM: seeded primes hidden in composites of every limb count come back as factors
// (checked by division and multiplying back); the same factor on one thread and several; the
// poll stops both methods.
#include "factor/ecm/ecm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bignum/decimal.h"
#include "factor/ecm/pminus1.h"
#include "factor/ecm/primes.h"
#include "factor/ecm/stage2_plan.h"
#include "factor/factorise.h"
#include "tests/factor/seeded_primes.h"

namespace {

BigNumber U128(unsigned __int128 v) {
  BigNumber n = SmallBig(static_cast<uint64_t>(v >> 64));
  ShiftLeftBig(n, 64);
  BigNumber low = SmallBig(static_cast<uint64_t>(v));
  AddBig(n, low, n);
  return n;
}

// A poll that answers true from its `calls`-th call on.
struct PollAfter {
  explicit PollAfter(int calls) : left(calls) {}
  std::atomic<int> left;
  std::function<bool()> Poll() {
    return [this] { return left.fetch_sub(1) <= 1; };
  }
};

struct EcmCase {
  const char* name;
  int smallDigits;  // the factor to find
  int largeDigits;  // its cofactor, out of reach
  uint64_t seed;
  int level;  // in EcmSchedule
};

class EcmFinds : public ::testing::TestWithParam<EcmCase> {};

TEST_P(EcmFinds, TheSmallPrimeOfASemiprime) {
  const EcmCase& c = GetParam();
  const BigNumber p = SeededPrime(c.smallDigits, c.seed);
  const BigNumber q = SeededPrime(c.largeDigits, c.seed + 1000);
  const BigNumber n = Product(p, q);
  FactorControl control;
  control.threads = 4;
  BigNumber f{};
  ASSERT_EQ(EcmFindFactor(n, EcmSchedule[c.level], control, f), FactorComplete) << BigToDecimal(n);
  ExpectProperDivisor(n, f);
  EXPECT_EQ(BigToDecimal(f), BigToDecimal(p));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, EcmFinds,
    ::testing::Values(EcmCase{"P15InC50", 15, 35, 15, 1}, EcmCase{"P20InC60", 20, 40, 21, 1},
                      EcmCase{"P8InOneLimb", 8, 11, 8, 0}, EcmCase{"P12InTwoLimbs", 12, 24, 12, 0},
                      EcmCase{"P13InEightLimbs", 13, 140, 13, 0}),
    [](const ::testing::TestParamInfo<EcmCase>& info) { return std::string(info.param.name); });

// A 12-digit prime times a prime that puts n just below or above 2^124 and 2^188, where the
// values of two and three limbs stop being kept below 2n, and just below 2^128 and 2^192: the
// curves find exactly p on either kind of kernel.
TEST(Ecm, FindsThePrimeOnBothSidesOfTheLooseRange) {
  for (const LooseEdge edge : LooseEdges) {
    const BigNumber p = SeededPrime(12, edge.bits + edge.above);
    const BigNumber n = Product(p, PrimeAcrossPowerOfTwo(p, edge));
    FactorControl control;
    control.threads = 2;
    BigNumber f{};
    ASSERT_EQ(EcmFindFactor(n, EcmSchedule[0], control, f), FactorComplete) << edge.bits;
    ExpectProperDivisor(n, f);
    EXPECT_EQ(BigToDecimal(f), BigToDecimal(p)) << edge.bits;
  }
}

TEST(Ecm, NoFactorWithinTheLevelFails) {
  // Two 30-digit primes: far beyond one curve at the smallest level.
  const BigNumber n = Product(SeededPrime(30, 1), SeededPrime(30, 2));
  EcmLevel level = EcmSchedule[0];
  level.curves = 2;
  BigNumber f{};
  EXPECT_EQ(EcmFindFactor(n, level, FactorControl{}, f), FactorFailed);
}

TEST(Ecm, SigmaSequenceIsFixedAndAvoidsDegenerateValues) {
  std::vector<uint64_t> first;
  for (uint64_t i = 0; i < 1000; ++i) {
    const uint64_t s = EcmSigma(i);
    ASSERT_GE(s, 6u);
    first.push_back(s);
  }
  for (uint64_t i = 0; i < 1000; ++i) ASSERT_EQ(EcmSigma(i), first[i]);
  std::sort(first.begin(), first.end());
  EXPECT_EQ(std::unique(first.begin(), first.end()), first.end());  // distinct curves
}

// Three primes of 11 to 13 digits: many curves split n, and not all with the same factor, so
// taking another curve's factor than the lowest one's shows.
TEST(EcmThreads, SameFactorOnOneThreadAndMany) {
  const BigNumber n = Product(Product(SeededPrime(11, 71), SeededPrime(12, 72)), SeededPrime(13, 73));
  EcmLevel level = EcmSchedule[0];
  std::vector<std::string> single;
  EcmLevel one = level;
  one.curves = 1;
  for (uint64_t curve = 0; curve < 40; ++curve) {
    BigNumber f{};
    if (EcmFindFactor(n, one, FactorControl{}, f, curve) == FactorComplete) single.push_back(BigToDecimal(f));
  }
  std::sort(single.begin(), single.end());
  ASSERT_GE(std::unique(single.begin(), single.end()) - single.begin(), 2);

  for (uint64_t first : {0u, 40u}) {
    std::string expected;
    for (unsigned threads : {1u, 2u, 5u, 8u}) {
      FactorControl control;
      control.threads = threads;
      BigNumber f{};
      ASSERT_EQ(EcmFindFactor(n, level, control, f, first), FactorComplete) << threads;
      ExpectProperDivisor(n, f);
      if (threads == 1) expected = BigToDecimal(f);
      EXPECT_EQ(BigToDecimal(f), expected) << threads << " threads from curve " << first;
    }
  }
}

TEST(EcmThreads, PollStopsEveryWorker) {
  const BigNumber n = Product(SeededPrime(30, 5), SeededPrime(31, 6));
  for (unsigned threads : {1u, 4u}) {
    PollAfter poll(3);
    FactorControl control;
    control.threads = threads;
    control.poll = poll.Poll();
    int reports = 0;
    control.progress = [&reports](const FactorProgress& p) {
      EXPECT_STREQ(p.method, "ECM");
      EXPECT_EQ(p.digits, 61);
      ++reports;
    };
    BigNumber f{};
    EXPECT_EQ(EcmFindFactor(n, EcmSchedule[3], control, f), FactorInterrupted) << threads;
    EXPECT_LE(poll.left.load(), 0);
  }
}

// True when every prime power of m is at most b1, but for at most one prime in (b1, b2]
// (the condition under which P-1 with these bounds finds a prime p with p - 1 = m).
bool PowersWithinBounds(unsigned __int128 m, uint64_t b1, uint64_t b2) {
  int above = 0;
  for (uint64_t d = 2; d <= b2 && m > 1; ++d) {
    if (m % d != 0) continue;
    unsigned __int128 power = 1;
    while (m % d == 0) {
      m /= d;
      power *= d;
    }
    if (power > b1 && (power != d || ++above > 1)) return false;
  }
  return m == 1;
}

// p = 2 k s + 1 with s a product of seeded primes below b1 (and one more prime for the second
// stage), the least k for which p is prime and p - 1 is smooth for the bounds.
BigNumber SmoothPrime(uint64_t seed, uint64_t b1, uint64_t b2, uint64_t stageTwoPrime) {
  std::mt19937_64 rng(seed);
  unsigned __int128 s = 2 * (stageTwoPrime == 0 ? 1 : stageTwoPrime);
  std::vector<uint16_t> drawn;
  while (drawn.size() < 9) {  // distinct, so that each prime's power stays below b1
    BigNumber r = SmallBig(100 + rng() % (b1 - 120));
    NextPrime(r);
    if (std::find(drawn.begin(), drawn.end(), r.word[0]) != drawn.end()) continue;
    drawn.push_back(r.word[0]);
    s *= r.word[0];
  }
  for (uint64_t k = 1;; ++k) {
    BigNumber p = U128(s * k + 1);
    if (PowersWithinBounds(s * k, b1, b2) && IsProbablePrime(p)) return p;
  }
}

TEST(PMinus1, FindsAPrimeWithSmoothPMinusOne) {
  constexpr uint64_t B1 = 1000;
  constexpr uint64_t B2 = 100000;
  struct Case {
    uint64_t seed;
    uint64_t stageTwoPrime;
    bool needsStageTwo;
  };
  for (const Case& c : {Case{1, 0, false}, Case{2, 0, false}, Case{3, 50021, true}, Case{4, 99991, true}}) {
    const BigNumber p = SmoothPrime(c.seed, B1, B2, c.stageTwoPrime);
    const BigNumber n = Product(p, SeededPrime(30, c.seed + 500));
    BigNumber f{};
    ASSERT_EQ(PMinus1FindFactor(n, B1, B2, FactorControl{}, f), FactorComplete) << BigToDecimal(p);
    ExpectProperDivisor(n, f);
    EXPECT_EQ(BigToDecimal(f), BigToDecimal(p));
    // Stage one alone finds p exactly when p - 1 has no prime above b1.
    EXPECT_EQ(PMinus1FindFactor(n, B1, B1, FactorControl{}, f) == FactorComplete, !c.needsStageTwo);
  }
}

// The smooth prime times a safe prime m (m - 1 = 2 q, q prime above B2, so m itself is out of
// reach) that puts n just below or above 2^124 and 2^188, where the values of two and three
// limbs stop being kept below 3n, and just below 2^128 and 2^192: both stages find exactly p on
// either kind of kernel.
TEST(PMinus1, FindsThePrimeOnBothSidesOfTheLooseRange) {
  constexpr uint64_t B1 = 1000;
  constexpr uint64_t B2 = 100000;
  for (const LooseEdge edge : LooseEdges) {
    for (const uint64_t stageTwoPrime : {uint64_t{0}, uint64_t{50021}}) {
      const BigNumber p = SmoothPrime(edge.bits + stageTwoPrime, B1, B2, stageTwoPrime);
      BigNumber limit = SmallBig(1);
      ShiftLeftBig(limit, edge.bits);
      BigNumber q, rest;
      DivModBig(limit, p, q, rest);
      DivModBig(q, SmallBig(2), q, rest);
      if (edge.above) {
        AddSmallBig(q, 1);
      } else {
        AbsDiffBig(q, SmallBig(uint64_t{1} << 24), q);
      }
      BigNumber m;
      do {
        NextPrime(q);
        m = Product(q, SmallBig(2));
        AddSmallBig(m, 1);
      } while (!IsProbablePrime(m));
      const BigNumber n = Product(p, m);
      ASSERT_EQ(CompareBig(n, limit), edge.above ? BigLarger : BigSmaller) << edge.bits;
      BigNumber f{};
      ASSERT_EQ(PMinus1FindFactor(n, B1, B2, FactorControl{}, f), FactorComplete) << edge.bits;
      EXPECT_EQ(BigToDecimal(f), BigToDecimal(p)) << edge.bits;
      EXPECT_EQ(PMinus1FindFactor(n, B1, B1, FactorControl{}, f) == FactorComplete, stageTwoPrime == 0)
          << edge.bits;
    }
  }
}

// The list stage two walks: the odd primes to the limit, each proved by trial division, and as
// many as pi(x) counts without 2 (pi(10^4) = 1229, pi(10^6) = 78498).
TEST(PMinus1, OddPrimesToTheLimit) {
  const std::vector<uint64_t> primes = ecm::OddPrimes(10000).value();
  ASSERT_EQ(primes.size(), 1228u);
  uint64_t previous = 2;
  for (uint64_t p : primes) {
    ASSERT_GT(p, previous);
    for (uint64_t d = 2; d * d <= p; ++d) ASSERT_NE(p % d, 0u) << p;
    previous = p;
  }
  EXPECT_EQ(primes.back(), 9973u);
  EXPECT_EQ(ecm::OddPrimes(1000000).value().size(), 78497u);
  EXPECT_EQ(ecm::OddPrimes(7).value().size(), 3u);  // the limit itself counts
  EXPECT_TRUE(ecm::OddPrimes(2).value().empty());
}

// The builds of the largest bounds take seconds, so the poll may stop them: a stopped build
// gives nothing and keeps nothing, and the next one gives the whole value, kept from then on.
TEST(EcmPrimes, BuildsStopWhenAskedAndKeepNothing) {
  // 2^4 3^3 5^2 7 11 13 17 19 23 29
  EXPECT_EQ(ecm::PrimePowerProduct(30).value(), std::vector<uint64_t>{2329089562800u});
  const uint64_t b1 = 123457, limit = 1000003;  // bounds no other test builds
  PollAfter product(2), primes(2), plan(2);
  EXPECT_EQ(ecm::SharedPrimePowerProduct(b1, product.Poll()), nullptr);
  EXPECT_EQ(ecm::SharedOddPrimes(limit, primes.Poll()), nullptr);
  EXPECT_EQ(ecm::Stage2PlanFor(b1, 50 * b1, plan.Poll()), nullptr);
  for (const PollAfter* poll : {&product, &primes, &plan}) EXPECT_LE(poll->left.load(), 0);

  const auto keptProduct = ecm::SharedPrimePowerProduct(b1);
  ASSERT_NE(keptProduct, nullptr);
  EXPECT_EQ(*keptProduct, ecm::PrimePowerProduct(b1).value());
  const auto keptPrimes = ecm::SharedOddPrimes(limit);
  ASSERT_NE(keptPrimes, nullptr);
  EXPECT_EQ(keptPrimes->size(), 78498u);  // pi(1000003) = 78499, without 2
  EXPECT_EQ(keptPrimes->back(), limit);
  const auto keptPlan = ecm::Stage2PlanFor(b1, 50 * b1);
  ASSERT_NE(keptPlan, nullptr);
  EXPECT_GT(keptPlan->Giants(), 0u);
  // Once built, a stop is never asked.
  PollAfter asked(1);
  EXPECT_EQ(ecm::SharedPrimePowerProduct(b1, asked.Poll()), keptProduct);
  EXPECT_EQ(ecm::Stage2PlanFor(b1, 50 * b1, asked.Poll()), keptPlan);
  EXPECT_EQ(asked.left.load(), 1);
}

// A level's first curves build its multiplier: the poll stops them there too.
TEST(EcmThreads, PollStopsTheBuildOfALevel) {
  const BigNumber n = Product(SeededPrime(30, 5), SeededPrime(31, 6));
  const EcmLevel level{234571, 50 * 234571, 8, 20};  // bounds no other test builds
  PollAfter poll(1);
  FactorControl control;
  control.threads = 2;
  control.poll = poll.Poll();
  BigNumber f{};
  EXPECT_EQ(EcmFindFactor(n, level, control, f), FactorInterrupted);
  EXPECT_NE(ecm::SharedPrimePowerProduct(level.b1), nullptr);
}

TEST(PMinus1, FailsWhenNoPMinusOneIsSmooth) {
  const BigNumber n = Product(SeededPrime(25, 11), SeededPrime(25, 12));
  BigNumber f{};
  EXPECT_EQ(PMinus1FindFactor(n, 1000, 20000, FactorControl{}, f), FactorFailed);
}

TEST(PMinus1, PollStopsEachStage) {
  const BigNumber n = Product(SeededPrime(30, 21), SeededPrime(30, 22));
  for (int calls : {1, 3, 40}) {  // stage one, and stage two after its 2048-prime blocks
    PollAfter poll(calls);
    FactorControl control;
    control.poll = poll.Poll();
    BigNumber f{};
    EXPECT_EQ(PMinus1FindFactor(n, 20000, 2000000, control, f), FactorInterrupted) << calls;
  }
}

}  // namespace
