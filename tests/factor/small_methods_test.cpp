// The small methods for cofactors of one to three limbs: their modular arithmetic against plain
// word-by-word remainders along long mixed sequences, and rho and the curves on products of known
// primes of every limb count and on both sides of the loose bounds, every factor divided back.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "factor/factor_status.h"
#include "factor/small_ecm.h"
#include "factor/small_field.h"
#include "factor/small_rho.h"
#include "tests/factor/factor_oracle.h"
#include "tests/factor/seeded_primes.h"
#include "tests/factor/test_values.h"
#include "tests/support/literal_bignum.h"

namespace {

BigNumber ModOf(const BigNumber& a, const BigNumber& n) {
  BigNumber q{}, r{};
  literal::DivModBig(a, n, q, r);
  return r;
}

BigNumber TimesMod(const BigNumber& a, const BigNumber& b, const BigNumber& n) {
  BigNumber p{};
  literal::MultiplyBig(a, b, p);
  return ModOf(p, n);
}

BigNumber PlusMod(const BigNumber& a, const BigNumber& b, const BigNumber& n) {
  BigNumber s{};
  EXPECT_TRUE(literal::AddBig(a, b, s));
  return ModOf(s, n);
}

BigNumber MinusMod(const BigNumber& a, const BigNumber& b, const BigNumber& n) {
  BigNumber s{};
  EXPECT_TRUE(literal::AddBig(a, n, s));
  BigNumber d{};
  literal::AbsDiffBig(s, b, d);
  return ModOf(d, n);
}

// The plain residue a field value stands for: one Montgomery reduction of it (a product by 1).
template <typename F>
BigNumber Plain(const F& f, const typename F::Value& v) {
  typename F::Value one{};
  small::LoadLimbs(std::vector<uint64_t>{1, 0, 0}.data(), one);
  return small::CellOf(f.Canonical(f.Multiply(v, one)), F::Limbs);
}

// Moduli at the ends of each field and of each loose range: odd, composite or not (the
// arithmetic asks for an odd modulus only).
std::vector<BigNumber> EdgeModuli() {
  std::vector<BigNumber> moduli = {SmallBig(1000003), PowerOfTwoPlus(63, 25), PowerOfTwoPlus(64, -59)};
  for (int k : {64, 124, 128, 188}) {
    moduli.push_back(PowerOfTwoPlus(k, -1));
    moduli.push_back(PowerOfTwoPlus(k, 1));
  }
  moduli.push_back(PowerOfTwoPlus(192, -1));
  std::mt19937_64 rng(42);
  for (int bits : {100, 150, 190}) {
    BigNumber n = SmallBig(1);
    literal::ShiftLeftBig(n, static_cast<uint16_t>(bits - 64));
    BigNumber r{};
    literal::MultiplyBig(n, SmallBig(rng() | 1), r);
    literal::AddSmallBig(r, 1);  // r = 2^(bits - 64) * odd + 1: odd
    moduli.push_back(r);
  }
  return moduli;
}

// A pool of values and their plain residues, changed by random products, squares,
// differences and sums of two products (the combinations the curves and rho use); every value
// must stand for its residue throughout.
TEST(SmallField, LongMixedSequencesMatchPlainRemainders) {
  for (const BigNumber& n : EdgeModuli()) {
    SCOPED_TRACE(Text(n));
    small::WithSmallField(n, [&](const auto& f) {
      using V = typename std::decay_t<decltype(f)>::Value;
      std::mt19937_64 rng(7);
      constexpr int Pool = 5;
      V value[Pool];
      BigNumber plain[Pool];
      for (int i = 0; i < Pool; ++i) {
        const uint64_t start = i == 0 ? 0 : i == 1 ? 1 : rng();
        value[i] = f.ToForm(start);
        plain[i] = ModOf(SmallBig(start), n);
        ASSERT_EQ(literal::CompareBig(Plain(f, value[i]), plain[i]), BigEqual) << i;
      }
      // n - 1 in the form, from 0 - 1.
      value[0] = f.Subtract(value[0], value[1]);
      plain[0] = MinusMod(plain[0], plain[1], n);
      for (int step = 0; step < 3000; ++step) {
        const int a = static_cast<int>(rng() % Pool), b = static_cast<int>(rng() % Pool);
        const int c = static_cast<int>(rng() % Pool), d = static_cast<int>(rng() % Pool);
        const int to = static_cast<int>(rng() % Pool);
        V v;
        BigNumber p;
        switch (rng() % 5) {
          case 0:
            v = f.Multiply(value[a], value[b]);
            p = TimesMod(plain[a], plain[b], n);
            break;
          case 1:
            v = f.Square(value[a]);
            p = TimesMod(plain[a], plain[a], n);
            break;
          case 2:
            v = f.Subtract(value[a], value[b]);
            p = MinusMod(plain[a], plain[b], n);
            break;
          case 3:
            v = f.Add(f.Multiply(value[a], value[b]), f.Multiply(value[c], value[d]));
            p = PlusMod(TimesMod(plain[a], plain[b], n), TimesMod(plain[c], plain[d], n), n);
            break;
          default:
            // A sum of two products less a product, as stage two's pairs form it.
            v = f.Subtract(f.Add(f.Multiply(value[a], value[b]), f.Square(value[c])), f.Square(value[d]));
            p = MinusMod(PlusMod(TimesMod(plain[a], plain[b], n), TimesMod(plain[c], plain[c], n), n),
                         TimesMod(plain[d], plain[d], n), n);
            break;
        }
        value[to] = v;
        plain[to] = p;
        ASSERT_EQ(literal::CompareBig(Plain(f, v), p), BigEqual) << "step " << step;
      }
    });
  }
}

// A prime the reference test accepts, from a fixed seed.
BigNumber CheckedPrime(int digits, uint64_t seed) {
  BigNumber p = SeededPrime(digits, seed);
  EXPECT_TRUE(OracleIsProbablePrime(p, 12)) << Text(p);
  return p;
}

// Products n = p m of a small prime p and a prime m that puts n on each side of the loose
// bounds, and one-limb products.
std::vector<BigNumber> ProductsWith(const BigNumber& p) {
  std::vector<BigNumber> numbers = {Product(p, CheckedPrime(6, 1)), Product(p, CheckedPrime(12, 2))};
  for (const LooseEdge& edge : LooseEdges) {
    const BigNumber m = PrimeAcrossPowerOfTwo(p, edge);
    EXPECT_TRUE(OracleIsProbablePrime(m, 12)) << Text(m);
    numbers.push_back(Product(p, m));
  }
  return numbers;
}

TEST(SmallRho, SplitsProductsOfASmallPrimeOfEveryLimbCount) {
  for (int digits : {4, 6, 7}) {
    const BigNumber p = CheckedPrime(digits, 100 + static_cast<uint64_t>(digits));
    for (const BigNumber& n : ProductsWith(p)) {
      SCOPED_TRACE(Text(n));
      BigNumber factor{};
      ASSERT_TRUE(SmallRhoFindFactor(n, 40000, factor));
      ExpectProperDivisor(n, factor);
    }
  }
  // Two primes of the same size meet in the same batch: its replay step by step splits them.
  // Three 4-digit primes leave a composite factor or a prime, either a proper divisor.
  const BigNumber tight[] = {Product(SmallBig(7927), SmallBig(7933)),
                             Product(Product(SmallBig(7927), SmallBig(7933)), SmallBig(7937))};
  for (const BigNumber& n : tight) {
    BigNumber factor{};
    ASSERT_TRUE(SmallRhoFindFactor(n, 40000, factor)) << Text(n);
    ExpectProperDivisor(n, factor);
  }
}

TEST(SmallRho, GivesUpWithinItsStepsOnLargePrimes) {
  const BigNumber n = Product(CheckedPrime(20, 5), CheckedPrime(22, 6));
  BigNumber factor{};
  EXPECT_FALSE(SmallRhoFindFactor(n, 3000, factor));
}

TEST(SmallEcm, FindsATwelveDigitPrimeOfEveryLimbCount) {
  const BigNumber p = CheckedPrime(12, 7);
  const SmallEcmLevel level{2000, 200000, 200};
  for (const BigNumber& n : ProductsWith(p)) {
    SCOPED_TRACE(Text(n));
    BigNumber factor{}, again{};
    ASSERT_EQ(SmallEcmFindFactor(n, level, 0, {}, factor), FactorComplete);
    ExpectProperDivisor(n, factor);
    // The curves are fixed by their indices: the same factor each run.
    ASSERT_EQ(SmallEcmFindFactor(n, level, 0, {}, again), FactorComplete);
    EXPECT_EQ(CompareBig(factor, again), BigEqual);
  }
}

// Stage two finds the primes whose group orders have one prime in (B1, B2]: over a fixed set of
// semiprimes, curves with it split more than the same curves without it.
TEST(SmallEcm, StageTwoSplitsWhatStageOneAloneDoesNot) {
  int withStageTwo = 0, stageOneAlone = 0;
  for (uint64_t seed = 0; seed < 60; ++seed) {
    const BigNumber n = Product(CheckedPrime(10, 200 + seed), CheckedPrime(25, 300 + seed));
    BigNumber factor{};
    if (SmallEcmFindFactor(n, SmallEcmLevel{300, 0, 2}, 5, {}, factor) == FactorComplete) {
      ExpectProperDivisor(n, factor);
      ++stageOneAlone;
    }
    if (SmallEcmFindFactor(n, SmallEcmLevel{300, 30000, 2}, 5, {}, factor) == FactorComplete) {
      ExpectProperDivisor(n, factor);
      ++withStageTwo;
    }
  }
  EXPECT_GT(withStageTwo, stageOneAlone + 5);
}

TEST(SmallEcm, FailsWithoutAFactorInReachAndStopsWhenAsked) {
  const BigNumber n = Product(CheckedPrime(22, 8), CheckedPrime(23, 9));
  BigNumber factor{};
  EXPECT_EQ(SmallEcmFindFactor(n, SmallEcmLevel{50, 0, 3}, 0, {}, factor), FactorFailed);
  int asked = 0;
  const auto stop = [&asked] { return ++asked == 3; };
  EXPECT_EQ(SmallEcmFindFactor(n, SmallEcmLevel{50, 0, 10}, 0, stop, factor), FactorInterrupted);
  EXPECT_EQ(asked, 3);
  // One curve of large bounds takes longer than the poll's pace: asked inside it, in stage one
  // (B1 2.5e5) and in stage two (B1 10^4 has too few limbs for a poll in stage one).
  for (const SmallEcmLevel& level : {SmallEcmLevel{250000, 0, 1}, SmallEcmLevel{10000, 5000000, 1}}) {
    asked = 0;
    const auto stopInside = [&asked] { return ++asked == 2; };
    EXPECT_EQ(SmallEcmFindFactor(n, level, 0, stopInside, factor), FactorInterrupted) << level.b1;
    EXPECT_EQ(asked, 2) << level.b1;
  }
}

}  // namespace
