// The --factor line: its notation, its order, and that its parts multiply back to the number
// whatever the factor tables hold.
#include "app/factor_numbers.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/support/literal_bignum.h"

namespace {

BigNumber Number(const char* digits) {
  BigNumber n;
  EXPECT_TRUE(literal::DecimalToBig(digits, n)) << digits;
  return n;
}

// Tables as Factorise may leave them: entries in any order, exponents as given.
struct Tables {
  FactorTable factors;
  ExponentTable exponents;
  Tables(std::vector<std::pair<const char*, uint16_t>> entries) {
    exponents.entry[0] = static_cast<uint16_t>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      factors.cell[i + 1] = Number(entries[i].first);
      exponents.entry[i + 1] = entries[i].second;
    }
  }
};

// The numbers are built from known primes: 2^31 - 1 = 2147483647, 2^61 - 1 =
// 2305843009213693951 and 2^89 - 1 = 618970019642690137449562111, so the lines are known.
TEST(FactorisationLine, PrimesAscendThenWhatIsLeftCompositeInParentheses) {
  struct Case {
    const char* n;
    Tables tables;
    const char* line;
    bool complete;
  } cases[] = {
      {"12", Tables({{"3", 1}, {"2", 2}}), "12 = 2^2 * 3", true},
      {"2147483647", Tables({}), "2147483647 = 2147483647", true},
      // 2^2 * 3 * (2^61 - 1)(2^89 - 1): the search gave up after 2 and 3.
      {"17126972312471518565271791370011543876633886732", Tables({{"2", 2}, {"3", 1}}),
       "17126972312471518565271791370011543876633886732 = 2^2 * 3 * "
       "(1427247692705959880439315947500961989719490561)",
       false},
      // 7 * 15^2 with 15 in the table as if it were a factor: it shows as composite.
      {"1575", Tables({{"15", 2}, {"7", 1}}), "1575 = 7 * (15)^2", false},
      // The exponents are those of n, whatever the table says: 2^5 * (2^31 - 1).
      {"68719476704", Tables({{"2147483647", 1}, {"2", 1}}), "68719476704 = 2^5 * 2147483647", true},
      // 2^61 - 1 found, 2^31 - 1 left as the prime cofactor: every part prime, ascending.
      {"4951760154835678088235319297", Tables({{"2305843009213693951", 1}}),
       "4951760154835678088235319297 = 2147483647 * 2305843009213693951", true},
  };
  for (const Case& c : cases) {
    bool complete = !c.complete;
    EXPECT_EQ(FactorisationLine(Number(c.n), c.tables.factors, c.tables.exponents, complete), c.line);
    EXPECT_EQ(complete, c.complete) << c.n;
  }
}

TEST(FactorisationLine, OperandsAreDecimalNumbersFromTwoBelowTwoToThe512) {
  // 2^512 - 1 and 2^512, by their digits.
  const std::string top =
      "134078079299425970995740249982058461274793658205923933777235614437217640300735469768018742981669034276"
      "90031858186486050853753882811946569946433649006084095";
  const std::string beyond =
      "134078079299425970995740249982058461274793658205923933777235614437217640300735469768018742981669034276"
      "90031858186486050853753882811946569946433649006084096";
  BigNumber n;
  for (const std::string& good : {std::string("2"), std::string("0012"), top}) {
    EXPECT_TRUE(ParseFactorOperand(good, n)) << good;
  }
  EXPECT_EQ(literal::BigToDecimal(n), top);
  for (const std::string& bad :
       {std::string(""), std::string("0"), std::string("1"), std::string("001"), std::string("-5"),
        std::string("+5"), std::string("12a"), std::string("1 2"), std::string("0x10"), beyond})
    EXPECT_FALSE(ParseFactorOperand(bad, n)) << bad;
}

}  // namespace
