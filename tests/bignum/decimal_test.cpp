// Decimal conversion: hand-checked texts, the limits of the cell, and round trips against the
// digit-by-digit reference.
#include "bignum/decimal.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/bignum/bignum_cases.h"
#include "tests/support/literal_bignum.h"

namespace {

// Tests conversion between decimal text and cells in both directions. Fixed texts come first, then
// numbers on both sides of the largest cell value, then random cells of all word counts, whose
// text is checked against the reference and parsed back by both versions.
const std::string Max512 =
    "13407807929942597099574024998205846127479365820592393377723561443721764030073546976801874"
    "298166903427690031858186486050853753882811946569946433649006084095";
// The smallest number that does not fit; it differs from the one above only in its last digit.
const std::string Pow512 =
    "13407807929942597099574024998205846127479365820592393377723561443721764030073546976801874"
    "298166903427690031858186486050853753882811946569946433649006084096";

// Empty text, a leading space and a minus sign all give 0 and still report success, so true does
// not mean the text was a number. Leading zeros add nothing to the length.
TEST(Decimal, Texts) {
  struct Case {
    std::string text;
    uint64_t value;
    uint16_t length;
  } cases[] = {
      {"", 0, 2},
      {"0", 0, 2},
      {"1", 1, 2},
      {"10", 10, 2},
      {"65535", 65535, 2},
      {"65536", 65536, 4},
      {" 12", 0, 2},
      {"-5", 0, 2},
      {"000", 0, 2},
      {"0007", 7, 2},
      {"00065536", 65536, 4},
      {"18446744073709551615", 18446744073709551615ull, 8},
      {"10000000000000000000", 10000000000000000000ull, 8},
  };
  for (const auto& c : cases) {
    // The preset 99 shows that a result of zero was really written.
    BigNumber n = SmallBig(99);
    ASSERT_TRUE(DecimalToBig(c.text, n)) << c.text;
    EXPECT_TRUE(SameCell(n, SmallBig(c.value))) << '"' << c.text << '"';
    EXPECT_EQ(n.length, c.length) << c.text;
  }
  EXPECT_EQ(BigToDecimal(SmallBig(0)), "0");
  EXPECT_EQ(BigToDecimal(SmallBig(65535)), "65535");
  EXPECT_EQ(BigToDecimal(SmallBig(65536)), "65536");
  EXPECT_EQ(BigToDecimal(SmallBig(10000000000000000000ull)), "10000000000000000000");
  BigNumber bad = SmallBig(1);
  bad.length = 0;
  EXPECT_EQ(BigToDecimal(bad), "");
  // 66 bytes would be 33 words, one beyond the cell; such a length gives empty text, as 0 does.
  bad.length = 66;
  EXPECT_EQ(BigToDecimal(bad), "");
}

TEST(Decimal, LimitsOfTheCell) {
  BigNumber n;
  ASSERT_TRUE(DecimalToBig(Max512, n));
  EXPECT_EQ(n.length, 64);
  for (int i = 0; i < BigWords; ++i) EXPECT_EQ(n.word[i], 0xFFFF);
  EXPECT_EQ(BigToDecimal(n), Max512);
  EXPECT_EQ(Max512.size(), 155u);
  // The limit is on the value, not on the number of characters.
  ASSERT_TRUE(DecimalToBig("000" + Max512, n));
  EXPECT_EQ(BigToDecimal(n), Max512);

  // 155 nines have as many digits as the maximum yet exceed it, so counting digits is not enough.
  // A refused text must leave the 42 in place.
  const std::string tooLarge[] = {Pow512, Max512 + "0", std::string(155, '9'), std::string(255, '9'),
                                  "0" + Pow512};
  for (const auto& text : tooLarge) {
    BigNumber kept = SmallBig(42);
    EXPECT_FALSE(DecimalToBig(text, kept)) << text;
    EXPECT_TRUE(SameCell(kept, SmallBig(42)));
  }
  EXPECT_TRUE(DecimalToBig(std::string(254, '0') + "5", n));
  EXPECT_TRUE(SameCell(n, SmallBig(5)));
}

TEST(Decimal, RoundTripsAgainstReference) {
  std::mt19937_64 rng(155);
  for (int words = 1; words <= BigWords; ++words) {
    for (int round = 0; round < 8; ++round) {
      BigNumber v = RandomBig(rng, words);
      std::string text = BigToDecimal(v);
      // Checking the text itself catches a mistake that formatting and parsing share, which a
      // round trip alone would cancel out.
      EXPECT_EQ(text, literal::BigToDecimal(v));
      BigNumber back, ref;
      ASSERT_TRUE(DecimalToBig(text, back));
      ASSERT_TRUE(literal::DecimalToBig(text, ref));
      EXPECT_TRUE(SameCell(back, v)) << text;
      EXPECT_TRUE(SameCell(ref, v)) << text;
    }
  }
}

}  // namespace
