// Factor texts read and written, checked by division and the probable-prime test, and the
// next term from them against divisor sums found by plain trial division.
#include "chain/term_factors.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "bignum/decimal.h"
#include "tests/support/small_aliquot.h"

namespace {

// The check is EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a value;
// digits that do not read are reported and the test goes on.
BigNumber Big(const std::string& digits) {
  BigNumber n;
  EXPECT_TRUE(DecimalToBig(digits, n)) << digits;
  return n;
}

// k passes through uint16_t, so it must not be negative: -1 would become a shift of 65535.
BigNumber PowerOfTwo(int k) {
  BigNumber n = SmallBig(1);
  EXPECT_TRUE(ShiftLeftBig(n, static_cast<uint16_t>(k)));
  return n;
}

TEST(TermFactors, ReadsTheTextsOfTheChainFiles) {
  struct Case {
    const char* text;
    const char* canonical;  // TermFactorsText of what was read
    size_t count;
  };
  // Factors keep the order in which they first stood, spaces around * are optional, and an
  // exponent of 1 and leading zeros are dropped. The empty text reads as no factors at all; it is
  // CheckTermFactors that turns it down.
  const Case cases[] = {
      {"2^2 * 3 * 23", "2^2 * 3 * 23", 3},
      {"59", "59", 1},
      {"  2^10  ", "2^10", 1},
      {"2*3*5", "2 * 3 * 5", 3},
      {"2 * 3 * 2", "2^2 * 3", 2},  // a prime given twice is one entry, where it first stood
      {"23 * 2^2 * 3", "23 * 2^2 * 3", 3},
      {"3^1 * 007", "3 * 7", 2},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    TermFactors factors;
    ASSERT_TRUE(ParseTermFactors(c.text, factors)) << c.text;
    EXPECT_EQ(factors.size(), c.count) << c.text;
    EXPECT_EQ(TermFactorsText(factors), c.canonical) << c.text;
  }
}

TEST(TermFactors, RefusesWhatIsNoFactorText) {
  const std::string tooLarge = "1" + std::string(155, '0');  // 10^155 > 2^512
  // Spaces may stand around * but not around ^. 65536 is one more than 16 bits hold and would wrap
  // to 0, while 99999999 would wrap to 57599 and pass for an ordinary exponent.
  const std::string refused[] = {"2^", "^3",    "2 ** 3", "2^0",     "2^65536", "2 * ",  "* 3",       "2x3",
                                 "-2", "2 ^ 3", "C45",    "2 * 3 .", tooLarge,  "2^1^2", "2^99999999"};
  for (const std::string& text : refused) {
    TermFactors factors;
    EXPECT_FALSE(ParseTermFactors(text, factors)) << text;
  }
}

TEST(TermFactors, ChecksByDivisionAndThePrimeTest) {
  const std::string m127 = "170141183460469231731687303715884105727";           // 2^127 - 1, prime
  const std::string m61 = "2305843009213693951";                                // 2^61 - 1, prime
  const std::string m89 = "618970019642690137449562111";                        // 2^89 - 1, prime
  const std::string m61m89 = "1427247692705959880439315947500961989719490561";  // their product
  struct Case {
    std::string term;
    std::string factors;
    FactorsCheck check;
    size_t bad;  // the factor that makes it Wrong or Composite
  };
  // Each bad counts from 0 in the order of the text. For 3 * 2^3, 276 / 3 = 92 and 8 does not
  // divide 92, so factor 1 is Wrong. A factor that divides but is not prime, such as 69 or 4, is
  // Composite. The empty list is Wrong with bad 0 although it has no entry 0.
  const Case cases[] = {
      {"276", "2^2 * 3 * 23", FactorsCheck::Complete, 0},
      {"276", "23 * 3 * 2^2", FactorsCheck::Complete, 0},
      {"276", "2^2 * 69", FactorsCheck::Composite, 1},
      {"276", "2 * 3 * 23", FactorsCheck::Known, 0},  // 2 * 3 * 23 divides 276: a composite 2 left out
      {"276", "2^2 * 23", FactorsCheck::Known, 0},
      {"276", "2^3 * 3 * 23", FactorsCheck::Wrong, 0},
      {"276", "3 * 2^3", FactorsCheck::Wrong, 1},
      {"276", "2^2 * 3 * 23 * 1", FactorsCheck::Wrong, 3},
      {"276", "4 * 3 * 23", FactorsCheck::Composite, 0},
      {"276", "3 * 4", FactorsCheck::Composite, 1},
      {"276", "3 * 5", FactorsCheck::Wrong, 1},
      {"276", "", FactorsCheck::Wrong, 0},
      {m127, m127, FactorsCheck::Complete, 0},
      {m61m89, m61 + " * " + m89, FactorsCheck::Complete, 0},
      {m61m89, m89, FactorsCheck::Known, 0},
      {m61m89, m61m89, FactorsCheck::Composite, 0},
      {m61m89, m61 + " * " + m127, FactorsCheck::Wrong, 1},
  };
  for (const Case& c : cases) {
    TermFactors factors;
    ASSERT_TRUE(ParseTermFactors(c.factors, factors)) << c.factors;
    // 99 is no index a case expects, so a check that left bad unset would fail the comparison
    // below.
    size_t bad = 99;
    EXPECT_EQ(CheckTermFactors(Big(c.term), factors, &bad), c.check) << c.term << " = " << c.factors;
    // The 0 in the Complete and Known rows is a filler and is not compared.
    if (c.check == FactorsCheck::Wrong || c.check == FactorsCheck::Composite) {
      EXPECT_EQ(bad, c.bad) << c.term << " = " << c.factors;
    }
  }
}

TEST(TermFactors, NextTermIsTheProperDivisorSum) {
  // The fixed seed gives the same 40 numbers on each run; adding 2 keeps out 0 and 1.
  std::mt19937_64 random(12);
  for (int i = 0; i < 40; ++i) {
    const uint64_t n = 2 + random() % 1000000000000ull;
    TermFactors factors;
    ASSERT_TRUE(ParseTermFactors(small_aliquot::FactorText(n), factors));
    ASSERT_EQ(CheckTermFactors(SmallBig(n), factors), FactorsCheck::Complete) << n;
    BigNumber next;
    // The next term is the sum of all divisors less n: 276 = 2^2 * 3 * 23 gives 7 * 4 * 24 - 276 =
    // 396.
    ASSERT_TRUE(NextTermFrom(SmallBig(n), factors, next)) << n;
    EXPECT_EQ(BigToDecimal(next), std::to_string(small_aliquot::Next(n))) << n;
  }
}

TEST(TermFactors, NextTermOfLargeNumbersByIdentities) {
  // 2^126 (2^127 - 1) is perfect: its own next term.
  const std::string m127 = "170141183460469231731687303715884105727";
  BigNumber perfect;
  // The divisor sum is (2^127 - 1) * 2^127, twice the number, so taking the number away leaves it
  // unchanged.
  MultiplyBig(PowerOfTwo(126), Big(m127), perfect);
  TermFactors factors;
  ASSERT_TRUE(ParseTermFactors("2^126 * " + m127, factors));
  ASSERT_EQ(CheckTermFactors(perfect, factors), FactorsCheck::Complete);
  BigNumber next;
  ASSERT_TRUE(NextTermFrom(perfect, factors, next));
  EXPECT_EQ(CompareBig(next, perfect), BigEqual);

  // A prime's next term is 1.
  ASSERT_TRUE(ParseTermFactors(m127, factors));
  // factors held the perfect number's list before, so a result of 1 also needs the parse to
  // replace old entries, not add to them.
  ASSERT_TRUE(NextTermFrom(Big(m127), factors, next));
  EXPECT_EQ(BigToDecimal(next), "1");

  // 1155 * 2^501 < 2^512, but sigma/n is nearly 4: the next term passes 2^512.
  BigNumber abundant = SmallBig(1155);
  // 1155 lies between 2^10 and 2^11, so 501 is the largest shift that stays below 2^512.
  ASSERT_TRUE(ShiftLeftBig(abundant, 501));
  ASSERT_TRUE(ParseTermFactors("2^501 * 3 * 5 * 7 * 11", factors));
  ASSERT_EQ(CheckTermFactors(abundant, factors), FactorsCheck::Complete);
  // The term is about 0.56 * 2^512 and the next nearly 3 times that, about 1.69 * 2^512, so the
  // call must report failure.
  EXPECT_FALSE(NextTermFrom(abundant, factors, next));
}

}  // namespace
