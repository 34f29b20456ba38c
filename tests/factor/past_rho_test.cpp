// Factorise past rho: cofactors that are perfect powers, squares of large primes, products of
// primes too large for rho; the tables from one thread and several; Esc; the effort's bound.
// Every table is checked by the probable-prime test and by multiplying back word by word.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "factor/factorise.h"
#include "tests/factor/test_values.h"
#include "tests/support/literal_bignum.h"

namespace {

// A probable prime of `digits` digits from a fixed seed.
BigNumber SeededPrime(int digits, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::string text(1, static_cast<char>('1' + rng() % 9));
  while (static_cast<int>(text.size()) < digits) text += static_cast<char>('0' + rng() % 10);
  BigNumber p = Dec(text);
  NextPrime(p);
  return p;
}

// The product of the numbers, word by word.
BigNumber Product(const std::vector<BigNumber>& parts) {
  literal::Wide p = literal::ToWide(SmallBig(1));
  for (const BigNumber& part : parts) p = literal::MultiplyWide(p, literal::ToWide(part));
  BigNumber n;
  EXPECT_TRUE(literal::FromWide(p, n));
  return n;
}

// A complete table of n: primes (the probable-prime test), the primes past the first
// `rhoCount` entries ascending, and the product of the powers n.
void ExpectCompleteTable(const BigNumber& n, const Factorisation& f, int rhoCount) {
  std::vector<BigNumber> powers;
  for (int i = 1; i <= f.exponents.entry[0]; ++i) {
    EXPECT_TRUE(IsProbablePrime(f.factors.cell[i])) << Text(f.factors.cell[i]);
    if (i > rhoCount + 1) {
      EXPECT_EQ(CompareBig(f.factors.cell[i - 1], f.factors.cell[i]), BigSmaller) << i;
    }
    for (int e = 0; e < f.exponents.entry[i]; ++e) powers.push_back(f.factors.cell[i]);
  }
  EXPECT_EQ(literal::CompareBig(Product(powers), n), BigEqual) << Text(n);
}

using FactorisePastRho = FactorTest;

TEST_F(FactorisePastRho, PerfectPowersAndSquaresOfLargePrimes) {
  const BigNumber m61 = Dec("2305843009213693951");  // 2^61 - 1
  const BigNumber p30 = SeededPrime(30, 1);
  const BigNumber p20 = SeededPrime(20, 2);
  const BigNumber q20 = SeededPrime(20, 3);
  struct Case {
    std::vector<BigNumber> parts;  // the number's primes with repeats, ascending
    std::string table;
  } cases[] = {
      {{SmallBig(2), SmallBig(2), SmallBig(3), m61, m61, m61}, "2^2 * 3 * " + Text(m61) + "^3"},
      {{SmallBig(2), p30, p30}, "2 * " + Text(p30) + "^2"},
      // 7927 is rho's; the square of a product goes to the root, which is split in turn.
      {{SmallBig(7927), p20, p20, q20, q20}, "7927 * " + Text(p20) + "^2 * " + Text(q20) + "^2"},
      {{p30, p30, p30, p30}, Text(p30) + "^4"},
  };
  for (const Case& c : cases) {
    const BigNumber n = Product(c.parts);
    SCOPED_TRACE(Text(n));
    ASSERT_EQ(Factorise(n, f.factors, f.exponents), FactorComplete);
    EXPECT_EQ(TablesText(f.factors, f.exponents), c.table);
    ExpectCompleteTable(n, f, 1);
  }
}

TEST_F(FactorisePastRho, ProductsOfPrimesBeyondRho) {
  // A C60 of two 30-digit primes, three 15-digit primes (a split may be composite), primes
  // of 12 and 25 digits (out of rho's reach both).
  const std::vector<std::vector<BigNumber>> numbers = {
      {SeededPrime(30, 10), SeededPrime(30, 11)},
      {SmallBig(8), SeededPrime(15, 12), SeededPrime(15, 13), SeededPrime(15, 14)},
      {SmallBig(3), SeededPrime(12, 15), SeededPrime(25, 16)},
  };
  FactorControl control;
  control.threads = 4;
  for (const std::vector<BigNumber>& parts : numbers) {
    const BigNumber n = Product(parts);
    SCOPED_TRACE(Text(n));
    ASSERT_EQ(Factorise(n, f.factors, f.exponents, control), FactorComplete);
    const int small = CompareBig(parts.front(), SmallBig(7919)) != BigLarger ? 1 : 0;
    EXPECT_EQ(f.exponents.entry[0], parts.size());
    ExpectCompleteTable(n, f, small);
  }
}

// p = 2 k s + 1 for s the product of the primes 10007, 10009, .. (the first `count` above
// 10^4) and the least k that makes p prime: p - 1 is smooth to any bound above 10^4 and k.
BigNumber PrimeWithSmoothPMinusOne(int count) {
  BigNumber s = SmallBig(2);
  BigNumber q = SmallBig(10000);
  for (int i = 0; i < count; ++i) {
    NextPrime(q);
    s = Product({s, q});
  }
  for (uint64_t k = 1;; ++k) {
    BigNumber p = Product({s, SmallBig(k)});
    AddSmallBig(p, 1);
    if (IsProbablePrime(p)) return p;
  }
}

TEST_F(FactorisePastRho, CofactorsAboveTheSievesRangeByPMinusOneAndCurves) {
  // 100+ digits: a prime with a smooth p - 1 (P-1 finds it), and a 15-digit prime (a curve).
  const std::vector<std::vector<BigNumber>> numbers = {
      {PrimeWithSmoothPMinusOne(6), SeededPrime(80, 50)},
      {SeededPrime(15, 51), SeededPrime(90, 52)},
  };
  FactorControl control;
  control.threads = 4;
  for (const std::vector<BigNumber>& parts : numbers) {
    const BigNumber n = Product(parts);
    SCOPED_TRACE(Text(n));
    ASSERT_GT(Text(n).size(), 100u);
    ASSERT_EQ(Factorise(n, f.factors, f.exponents, control), FactorComplete);
    EXPECT_EQ(f.exponents.entry[0], parts.size());
    ExpectCompleteTable(n, f, 0);
  }
}

TEST_F(FactorisePastRho, EffortBoundsTheCofactorsDigits) {
  // 4 p q with a cofactor p q of d digits: tried with an effort of d, not with d - 1.
  const BigNumber p = SeededPrime(14, 20);
  const BigNumber q = SeededPrime(16, 21);
  const BigNumber n = Product({SmallBig(4), p, q});
  const int digits = static_cast<int>(Text(Product({p, q})).size());
  FactorControl control;
  control.effortDigits = digits - 1;
  EXPECT_EQ(Factorise(n, f.factors, f.exponents, control), FactorFailed);
  EXPECT_EQ(TablesText(f.factors, f.exponents), "2^2");
  control.effortDigits = digits;
  ASSERT_EQ(Factorise(n, f.factors, f.exponents, control), FactorComplete);
  EXPECT_EQ(TablesText(f.factors, f.exponents), "2^2 * " + Text(CompareBig(p, q) == BigSmaller ? p : q) +
                                                    " * " + Text(CompareBig(p, q) == BigSmaller ? q : p));
}

TEST_F(FactorisePastRho, WithinTheEffortOrJustPastItTheSameTables) {
  // 4 * 8009 p q: rho's prime 8009 and a cofactor p q past rho when the effort is one digit
  // short of 8009 p q; all of it past rho at once when the effort reaches it. Same tables.
  const BigNumber p = SeededPrime(14, 22);
  const BigNumber q = SeededPrime(16, 23);
  const BigNumber n = Product({SmallBig(4), SmallBig(8009), p, q});
  const int digits = static_cast<int>(Text(Product({SmallBig(8009), p, q})).size());
  const BigNumber& low = CompareBig(p, q) == BigSmaller ? p : q;
  const BigNumber& high = CompareBig(p, q) == BigSmaller ? q : p;
  for (int effort : {digits - 1, digits, digits + 10}) {
    FactorControl control;
    control.effortDigits = effort;
    ASSERT_EQ(Factorise(n, f.factors, f.exponents, control), FactorComplete) << effort;
    EXPECT_EQ(TablesText(f.factors, f.exponents), "2^2 * 8009 * " + Text(low) + " * " + Text(high)) << effort;
    ExpectCompleteTable(n, f, 1);
  }
}

TEST_F(FactorisePastRho, EscStopsWithTheFactorsFoundSoFar) {
  // A C70 keeps the methods past rho busy far longer than the test: Esc as soon as one of
  // them reports, or at the first poll past rho.
  const BigNumber n = Product({SmallBig(12), SeededPrime(35, 30), SeededPrime(35, 31)});
  for (const bool atOnce : {false, true}) {
    long polls = 0;
    bool reported = false;
    FactorControl control;
    control.threads = 2;
    control.progress = [&reported](const FactorProgress&) { reported = true; };
    control.poll = [&] { return ++polls > 5L * 65536 && (atOnce || reported); };
    EXPECT_EQ(Factorise(n, f.factors, f.exponents, control), FactorInterrupted) << atOnce;
    EXPECT_EQ(TablesText(f.factors, f.exponents), "2^2 * 3");
  }
}

TEST_F(FactorisePastRho, EscAfterASplitKeepsThePrimeFound) {
  // P-1 takes the prime with a smooth p - 1 out of 4 p q r at once; Esc while the C70 q r is
  // worked on leaves 2^2 and p in the tables.
  const BigNumber p = PrimeWithSmoothPMinusOne(4);
  const BigNumber qr = Product({SeededPrime(35, 32), SeededPrime(35, 33)});
  ASSERT_EQ(Text(qr).size(), 70u);
  const BigNumber n = Product({SmallBig(4), p, qr});
  bool onTheC70 = false;
  FactorControl control;
  control.progress = [&onTheC70](const FactorProgress& stage) { onTheC70 = onTheC70 || stage.digits == 70; };
  control.poll = [&onTheC70] { return onTheC70; };
  EXPECT_EQ(Factorise(n, f.factors, f.exponents, control), FactorInterrupted);
  EXPECT_EQ(TablesText(f.factors, f.exponents), "2^2 * " + Text(p));
}

// The same tables from one thread and several, for numbers whose parts are split by the
// methods past rho in turn.
using FactorisePastRhoThreads = FactorTest;

TEST_F(FactorisePastRhoThreads, SameTablesOnOneThreadAndMany) {
  const std::vector<BigNumber> numbers = {
      Product({SmallBig(2), SeededPrime(16, 40), SeededPrime(16, 41), SeededPrime(17, 42)}),
      Product({SeededPrime(22, 43), SeededPrime(24, 44)}),
  };
  for (const BigNumber& n : numbers) {
    SCOPED_TRACE(Text(n));
    std::string one;
    for (const unsigned threads : {1u, 3u, 8u}) {
      FactorControl control;
      control.threads = threads;
      ASSERT_EQ(Factorise(n, f.factors, f.exponents, control), FactorComplete);
      const std::string table = TablesText(f.factors, f.exponents);
      if (threads == 1) {
        ExpectCompleteTable(n, f, 1);
        one = table;
      }
      EXPECT_EQ(table, one) << threads;
    }
  }
}

}  // namespace
