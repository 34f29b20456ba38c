// ECM's stage two: the plan covers every prime of (B1, B2] with fewer products than primes, and
// a curve whose group order modulo p is smooth to B1 but for one prime q far above 100 B1 finds
// p by stage two alone, on every thread count. The group order is counted here on the prime
// field, independently of the curve arithmetic under test.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bignum/decimal.h"
#include "factor/ecm/ecm.h"
#include "factor/ecm/stage2_plan.h"
#include "tests/factor/seeded_primes.h"

namespace {

bool IsPrimeByTrialDivision(uint64_t n) {
  if (n < 2) return false;
  for (uint64_t d = 2; d * d <= n; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

uint64_t Gcd(uint64_t a, uint64_t b) {
  while (b != 0) {
    const uint64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// Bounds from the smallest (primes below D, giant step 1 only) to a width of many giant steps.
TEST(EcmStageTwoPlan, EveryPrimeLiesOnAPairAndPairsAreFewerThanPrimes) {
  struct Bounds {
    uint64_t b1, b2;
  };
  for (const Bounds b : {Bounds{10, 150}, Bounds{13, 5000}, Bounds{200, 100000}, Bounds{2000, 600000},
                         Bounds{11000, 1500000}}) {
    const auto plan = ecm::Stage2PlanFor(b.b1, b.b2);
    ASSERT_NE(plan, nullptr);
    const uint64_t d = plan->d;
    ASSERT_EQ(d % 210, 0u);
    for (const uint32_t j : plan->babies) ASSERT_TRUE(j < d && Gcd(j, d) == 1) << j;
    ASSERT_GE(plan->firstGiant, 1u);
    // The numbers i D +- j of every pair, marked in one table.
    std::vector<bool> covered(b.b2 + 2 * d + 1, false);
    uint64_t pairs = 0;
    for (uint64_t g = 0; g < plan->Giants(); ++g) {
      const uint64_t i = plan->firstGiant + g;
      const uint64_t* masks = plan->BlockMasks(g / ecm::GiantBlock);
      for (size_t k = 0; k < plan->babies.size(); ++k) {
        if (((masks[k] >> (g % ecm::GiantBlock)) & 1) == 0) continue;
        const uint64_t j = plan->babies[k];
        ASSERT_LE(i * d + j, covered.size() - 1);
        covered[i * d + j] = true;
        covered[i * d - j] = true;
        ++pairs;
      }
    }
    ASSERT_EQ(pairs, plan->pairs);
    ASSERT_EQ(plan->masks.size(), plan->Blocks() * plan->babies.size());
    uint64_t primes = 0;
    for (uint64_t c = b.b1 + 1; c <= b.b2; ++c) {
      if (!IsPrimeByTrialDivision(c) || d % c == 0) continue;
      ++primes;
      ASSERT_TRUE(covered[c]) << c << " in (" << b.b1 << ", " << b.b2 << "]";
    }
    // One product for two primes wherever two share a pair: well under one per prime once there
    // are giant steps enough for neighbours to meet.
    if (plan->Giants() >= 20) {
      EXPECT_LT(static_cast<double>(pairs), 0.8 * static_cast<double>(primes)) << b.b2;
    }
  }
}

// Arithmetic modulo a prime below 2^32, for the order count.
struct SmallField {
  uint64_t p;
  uint64_t Mul(uint64_t a, uint64_t b) const { return a * b % p; }
  uint64_t Pow(uint64_t a, uint64_t e) const {
    uint64_t r = 1;
    for (a %= p; e != 0; e >>= 1, a = Mul(a, a)) {
      if (e & 1) r = Mul(r, a);
    }
    return r;
  }
  uint64_t Inverse(uint64_t a) const { return Pow(a, p - 2); }  // Fermat: p is prime
};

// The number of points of the curve of Suyama's sigma over F_p that its starting point lies on:
// B y^2 = x^3 + A x^2 + x with B = f(x0), so p + 1 + chi(B) * sum over x of chi(f(x)), chi the
// quadratic character from a table of the squares.
uint64_t SuyamaGroupOrder(uint64_t sigma, uint64_t p) {
  const SmallField k{p};
  const uint64_t s = sigma % p;
  const uint64_t u = (k.Mul(s, s) + p - 5) % p;
  const uint64_t v = 4 * s % p;
  const uint64_t u3 = k.Mul(k.Mul(u, u), u);
  const uint64_t vMinusU = (v + p - u) % p;
  const uint64_t numerator = k.Mul(k.Mul(k.Mul(vMinusU, vMinusU), vMinusU), (3 * u + v) % p);
  const uint64_t a = (k.Mul(numerator, k.Inverse(k.Mul(4 * u3 % p, v))) + p - 2) % p;
  const uint64_t x0 = k.Mul(u3, k.Inverse(k.Mul(k.Mul(v, v), v)));
  std::vector<int8_t> chi(p, -1);
  chi[0] = 0;
  for (uint64_t x = 1; x <= p / 2; ++x) chi[k.Mul(x, x)] = 1;
  auto f = [&](uint64_t x) { return (k.Mul(k.Mul(x, x), (x + a) % p) + x) % p; };
  int64_t sum = 0;
  for (uint64_t x = 0; x < p; ++x) sum += chi[f(x)];
  return static_cast<uint64_t>(static_cast<int64_t>(p) + 1 + chi[f(x0)] * sum);
}

// The prime of `order` whose power is above b1 when it is the only one and is itself prime;
// 0 otherwise.
uint64_t LonePrimeAbove(uint64_t order, uint64_t b1) {
  uint64_t lone = 0;
  for (uint64_t d = 2; order > 1; ++d) {
    if (d * d > order) d = order;
    if (order % d != 0) continue;
    uint64_t power = 1;
    while (order % d == 0) {
      order /= d;
      power *= d;
    }
    if (power <= b1) continue;
    if (power != d || lone != 0) return 0;
    lone = d;
  }
  return lone;
}

struct StageTwoCase {
  uint64_t p;      // the prime to find
  uint64_t curve;  // the curve index whose group order modulo p is 12-smooth but for one q
};

constexpr uint64_t B1 = 200;
constexpr uint64_t OldB2 = 100 * B1;
constexpr uint64_t B2 = 500 * B1;

// q just above 100 B1, and two near 500 B1.
constexpr StageTwoCase StageTwoCases[] = {{1000003, 59}, {2000003, 5}, {2200013, 1}};

TEST(EcmStageTwo, FindsAPrimeWhoseOrderHasOnePrimeAboveTheOldBound) {
  for (const StageTwoCase& c : StageTwoCases) {
    ASSERT_TRUE(IsPrimeByTrialDivision(c.p));
    const uint64_t order = SuyamaGroupOrder(EcmSigma(c.curve), c.p);
    ASSERT_EQ(order % 12, 0u) << c.p;  // Suyama's curves have a point of order 12
    const uint64_t q = LonePrimeAbove(order, B1);
    ASSERT_GT(q, OldB2) << c.p << ": order " << order;
    ASSERT_LE(q, B2) << c.p << ": order " << order;
    // The same p behind a two-limb and a six-limb cofactor (the loose and the exact kernels).
    for (const int digits : {25, 95}) {
      const BigNumber p = SmallBig(c.p);
      const BigNumber n = Product(p, SeededPrime(digits, c.p));
      BigNumber f{};
      // Stage one alone and the old bound leave q out.
      EXPECT_EQ(EcmFindFactor(n, EcmLevel{B1, B1, 1, 0}, FactorControl{}, f, c.curve), FactorFailed) << c.p;
      EXPECT_EQ(EcmFindFactor(n, EcmLevel{B1, OldB2, 1, 0}, FactorControl{}, f, c.curve), FactorFailed)
          << c.p;
      ASSERT_EQ(EcmFindFactor(n, EcmLevel{B1, B2, 1, 0}, FactorControl{}, f, c.curve), FactorComplete)
          << c.p << " q " << q;
      ExpectProperDivisor(n, f);
      EXPECT_EQ(BigToDecimal(f), std::to_string(c.p));
    }
  }
}

// Six curves from the constructed one: it is the lowest, so every thread count takes its p.
TEST(EcmStageTwoThreads, SameFactorOnEveryThreadCount) {
  for (const StageTwoCase& c : StageTwoCases) {
    const BigNumber n = Product(SmallBig(c.p), SeededPrime(40, c.p + 1));
    for (const unsigned threads : {1u, 2u, 3u, 6u}) {
      FactorControl control;
      control.threads = threads;
      BigNumber f{};
      ASSERT_EQ(EcmFindFactor(n, EcmLevel{B1, B2, 6, 0}, control, f, c.curve), FactorComplete) << threads;
      ExpectProperDivisor(n, f);
      EXPECT_EQ(BigToDecimal(f), std::to_string(c.p)) << threads << " threads";
    }
  }
}

}  // namespace
