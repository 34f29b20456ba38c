// Factorise from known primes: they are divided out, only the cofactor is factored, and the
// tables hold every prime ascending; checked against numbers built from known primes.
#include "factor/known_primes.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tests/factor/factor_oracle.h"
#include "tests/factor/strong_pseudoprimes.h"
#include "tests/factor/test_values.h"
#include "tests/support/literal_bignum.h"

namespace {

// One prime and how often it divides. The same list builds the number under test and the text
// expected of it, so the expectation owes nothing to the code being tested.
struct Power {
  BigNumber prime;
  int exponent;
};

// Shifts 1 left by p bits and takes 1 away: p = 61 gives 2^61 - 1. The value is prime only for
// some p; 61, 89, 107 and 127 are such exponents.
BigNumber Mersenne(int p) {
  BigNumber m = SmallBig(1);
  literal::ShiftLeftBig(m, static_cast<uint16_t>(p));
  literal::DecrementBig(m, m);
  return m;
}

BigNumber Product(const std::vector<Power>& powers) {
  literal::Wide w = literal::ToWide(SmallBig(1));
  for (const Power& power : powers) {
    for (int e = 0; e < power.exponent; ++e) w = literal::MultiplyWide(w, literal::ToWide(power.prime));
  }
  BigNumber n{};
  EXPECT_TRUE(literal::FromWide(w, n));
  return n;
}

// The factorisation as the tables should hold it: primes ascending, "p^e * q".
std::string Ascending(std::vector<Power> powers) {
  // Compared as numbers, since by their text 1073741827 would come before 3. The list is a copy,
  // so the caller's order stays.
  std::sort(powers.begin(), powers.end(), [](const Power& a, const Power& b) {
    return literal::CompareBig(a.prime, b.prime) == BigSmaller;
  });
  std::string text;
  for (const Power& power : powers) {
    text += (text.empty() ? "" : " * ") + literal::BigToDecimal(power.prime);
    if (power.exponent > 1) text += "^" + std::to_string(power.exponent);
  }
  return text;
}

using KnownPrimesTest = FactorTest;

TEST_F(KnownPrimesTest, OnlyTheCofactorIsFactoredAndThePrimesComeAscending) {
  const BigNumber m61 = Mersenne(61), m89 = Mersenne(89), m107 = Mersenne(107), m127 = Mersenne(127);
  BigNumber p43{};
  ASSERT_TRUE(literal::DecimalToBig(strongPseudoprimes[2].p1, p43));  // proven by its own test
  const BigNumber p30 = SmallBig(1073741827), p31 = SmallBig(2147483659);
  struct Case {
    const char* name;
    std::vector<Power> powers;     // the number
    std::vector<BigNumber> known;  // what is given
  };
  // In the row with repeats, m89 is given twice but must still count as 2, m127 does not divide n
  // and must not appear, and 1 must be passed over because it divides everything without making
  // the number smaller.
  const Case cases[] = {
      {"all known, none factored",
       {{SmallBig(2), 5}, {m127, 1}, {p43, 1}, {m107, 1}},
       {p43, m127, SmallBig(2), m107}},
      {"a cofactor for rho", {{SmallBig(3), 2}, {p30, 1}, {p31, 1}, {m127, 1}, {p43, 1}}, {m127, p43}},
      {"a prime cofactor", {{m89, 1}, {m61, 1}, {p43, 1}}, {p43, m89}},
      {"small primes left to trial division", {{SmallBig(2), 3}, {SmallBig(7919), 2}, {m107, 1}}, {m107}},
      {"exponents by division, repeats and a stranger passed over",
       {{m61, 3}, {SmallBig(5), 1}, {m89, 2}},
       {m89, m61, m89, m127, SmallBig(1)}},
      {"nothing known", {{SmallBig(2), 2}, {p30, 1}, {p31, 1}}, {}},
  };
  // The same tables serve every case, so an entry left over from the case before would show as a
  // mismatch.
  for (const Case& c : cases) {
    const BigNumber n = Product(c.powers);
    EXPECT_EQ(FactoriseWithKnownPrimes(n, c.known, f.factors, f.exponents), FactorComplete) << c.name;
    EXPECT_EQ(TablesText(f.factors, f.exponents), Ascending(c.powers)) << c.name;
  }
}

// An Esc while the cofactor is factored leaves the known primes, ascending.
TEST_F(KnownPrimesTest, AnInterruptionKeepsTheKnownPrimes) {
  const BigNumber m127 = Mersenne(127), m89 = Mersenne(89);
  const BigNumber n = Product({{m127, 1}, {m89, 1}, {SmallBig(1073741827), 1}, {SmallBig(2147483659), 1}});
  FactorControl control;
  // Asks for the stop at the first poll. Without m127 and m89 what remains is 1073741827 *
  // 2147483659, a composite near 2^61, so there is still a search to interrupt.
  control.poll = [] { return true; };
  EXPECT_EQ(FactoriseWithKnownPrimes(n, {m127, m89}, f.factors, f.exponents, control), FactorInterrupted);
  EXPECT_EQ(TablesText(f.factors, f.exponents), Ascending({{m127, 1}, {m89, 1}}));
}

}  // namespace
