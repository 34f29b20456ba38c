// Tables of hard cases for every cell operation, with values worked out by hand.
#include <gtest/gtest.h>

#include "bignum/big_number.h"
#include "bignum/decimal.h"
#include "tests/bignum/bignum_cases.h"

namespace {

// Checks the cell operations against results derived by hand, then against malformed input. A cell
// holds up to 32 words of 16 bits, lowest first, with its length in bytes. Operands come from
// small integers, decimal text or raw words, and SameCell compares both length and words, so a
// right value with a superfluous top word still fails. The last test has no expected values: it
// fills cells with random lengths and words and asks only for normalised results.
const std::string Max512 =
    "13407807929942597099574024998205846127479365820592393377723561443721764030073546976801874"
    "298166903427690031858186486050853753882811946569946433649006084095";  // 2^512 - 1
// 2^256 is the smallest number of 17 words, one word more than half a cell, which makes it the
// edge case for multiplication and for borrows.
const std::string Pow256 = "115792089237316195423570985008687907853269984665640564039457584007913129639936";

// Stores the words as given without normalising, so the last one must be nonzero unless it is the
// only one, and there may be at most 32. Words({0, 1}) is 65536 with length 4.
BigNumber Words(std::initializer_list<uint16_t> lowFirst) {
  BigNumber n = {};
  n.length = static_cast<uint16_t>(2 * lowFirst.size());
  int i = 0;
  for (uint16_t w : lowFirst) n.word[i++] = w;
  return n;
}

// 0xFFFF, 1 is 131071 and 0, 2 is 131072: the higher word must decide although the lower word says
// the opposite.
TEST(Compare, LengthDecidesThenWordsFromTheTop) {
  struct Case {
    BigNumber a, b;
    uint16_t want;
  } cases[] = {
      {SmallBig(0), SmallBig(0), BigEqual},           {SmallBig(65536), SmallBig(65535), BigLarger},
      {SmallBig(65535), SmallBig(65536), BigSmaller}, {Words({0xFFFF, 1}), Words({0, 2}), BigSmaller},
      {Dec(Max512), Dec(Max512), BigEqual},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareBig(c.a, c.b), c.want) << BigToDecimal(c.a);
}

TEST(Compare, WordsAboveTheLengthAreNotRead) {
  BigNumber a = SmallBig(5);
  a.word[7] = 99;  // stale word of an earlier, longer value
  EXPECT_EQ(CompareBig(a, SmallBig(5)), BigEqual);
  BigNumber s;
  ASSERT_TRUE(AddBig(a, SmallBig(1), s));
  EXPECT_TRUE(SameCell(s, SmallBig(6)));
}

TEST(AddAndDifference, CarriesAndBorrowsCrossWords) {
  struct Case {
    std::string a, b, sum, diff;
  } cases[] = {
      {"65535", "1", "65536", "65534"},
      {"4294967295", "1", "4294967296", "4294967294"},
      {"18446744073709551615", "18446744073709551615", "36893488147419103230", "0"},
      {"5", "9", "14", "4"},
      {"0", "0", "0", "0"},
      {Pow256, "1", "115792089237316195423570985008687907853269984665640564039457584007913129639937",
       "115792089237316195423570985008687907853269984665640564039457584007913129639935"},
  };
  for (const auto& c : cases) {
    BigNumber a = Dec(c.a), b = Dec(c.b), r;
    ASSERT_TRUE(AddBig(a, b, r));
    EXPECT_TRUE(SameCell(r, Dec(c.sum))) << c.a << " + " << c.b;
    AbsDiffBig(a, b, r);
    EXPECT_TRUE(SameCell(r, Dec(c.diff))) << c.a << " - " << c.b;
    // The difference is absolute, so swapped operands must give the same cell.
    AbsDiffBig(b, a, r);
    EXPECT_TRUE(SameCell(r, Dec(c.diff))) << c.b << " - " << c.a;
  }
  BigNumber r;
  // Raw words check the length without relying on decimal conversion: the carry grows the cell to
  // two words, and the borrow shrinks it back to one.
  AddBig(SmallBig(65535), SmallBig(1), r);
  EXPECT_TRUE(SameCell(r, Words({0, 1})));
  AbsDiffBig(Words({0, 1}), SmallBig(1), r);
  EXPECT_TRUE(SameCell(r, Words({0xFFFF})));
}

TEST(AddAndDifference, ResultsMayBeAnInputCell) {
  BigNumber a = Dec("340282366920938463463374607431768211455");
  // All three arguments are one cell, so a word must be read before it is overwritten. 2^128 - 1
  // doubles to 2^129 - 2 and grows from 8 to 9 words.
  AddBig(a, a, a);
  EXPECT_TRUE(SameCell(a, Dec("680564733841876926926749214863536422910")));
  BigNumber b = SmallBig(7);
  // The result replaces the shorter operand, which grows from one word to nine while it is still
  // being read.
  AbsDiffBig(a, b, b);
  EXPECT_TRUE(SameCell(b, Dec("680564733841876926926749214863536422903")));
}

// An operation that returns false must leave its target as it was, so callers can go on using the
// old value.
TEST(Overflow, NothingIsWrittenPastTheCell) {
  BigNumber max = Dec(Max512);
  const BigNumber before = Dec(Max512);
  BigNumber sum = SmallBig(3);
  EXPECT_FALSE(AddBig(max, SmallBig(1), sum));
  EXPECT_TRUE(SameCell(sum, SmallBig(3)));
  BigNumber n = max;
  EXPECT_FALSE(AddSmallBig(n, 1));
  EXPECT_TRUE(SameCell(n, before));
  n = Dec(Pow256);
  EXPECT_TRUE(ShiftLeftBig(n, 255));  // 2^511 fits
  // One more bit would make 2^512. The 154 digits checked next are those of 2^511, so the refused
  // shift changed nothing.
  EXPECT_FALSE(ShiftLeftBig(n, 1));
  EXPECT_EQ(BigToDecimal(n).size(), 154u);
  BigNumber one = SmallBig(1);
  EXPECT_FALSE(ShiftLeftBig(one, 512));
  EXPECT_TRUE(SameCell(one, SmallBig(1)));
  BigNumber zero = SmallBig(0);
  // Zero stays zero under any shift, so even a count far beyond the cell succeeds.
  EXPECT_TRUE(ShiftLeftBig(zero, 65535));
  EXPECT_TRUE(SameCell(zero, SmallBig(0)));
}

// 96 is 2^5 * 3, so halving returns 5 and leaves 3. Zero needs its own exit, since it would stay
// even forever.
TEST(SmallSteps, HalveShiftDecrementAddSmall) {
  BigNumber n = SmallBig(96);
  EXPECT_EQ(HalveWhileEven(n), 5);
  EXPECT_TRUE(SameCell(n, SmallBig(3)));
  n = SmallBig(0);
  EXPECT_EQ(HalveWhileEven(n), 0);
  EXPECT_TRUE(SameCell(n, SmallBig(0)));
  n = SmallBig(1);
  // Bit 511 is the top bit of word 31, so the way back covers 31 whole words and 15 more bits.
  ASSERT_TRUE(ShiftLeftBig(n, 511));
  EXPECT_EQ(n.length, 64);
  EXPECT_EQ(HalveWhileEven(n), 511);
  EXPECT_TRUE(SameCell(n, SmallBig(1)));

  n = SmallBig(4294967295u);
  // 2^32 - 1 + 2 is 2^32 + 1: the carry runs through both words and creates a third.
  ASSERT_TRUE(AddSmallBig(n, 2));
  EXPECT_TRUE(SameCell(n, Words({1, 0, 1})));
  n = SmallBig(65535);
  ASSERT_TRUE(AddSmallBig(n, 65535));
  EXPECT_TRUE(SameCell(n, SmallBig(131070)));

  BigNumber t;
  DecrementBig(Words({0, 1}), t);
  EXPECT_TRUE(SameCell(t, Words({0xFFFF})));
  n = Dec(Pow256);
  // The borrow crosses 16 zero words and clears the top one, so the length must drop from 34 to 32
  // bytes.
  DecrementBig(n, n);
  EXPECT_EQ(n.length, 32);
  DecrementBig(SmallBig(1), t);
  EXPECT_TRUE(SameCell(t, SmallBig(0)));
  DecrementBig(SmallBig(0), t);  // no predecessor: stays zero instead of wrapping
  EXPECT_TRUE(SameCell(t, SmallBig(0)));

  n = SmallBig(3);
  ASSERT_TRUE(ShiftLeftBig(n, 0));
  EXPECT_TRUE(SameCell(n, SmallBig(3)));
  // 3 * 2^15 is 98304, or 0x18000, which splits across two words.
  ASSERT_TRUE(ShiftLeftBig(n, 15));
  EXPECT_TRUE(SameCell(n, Words({0x8000, 1})));
}

// The word counts of the factors may add up to at most 32, which guarantees that the product fits.
// Beyond that the result is a fixed 1, even where the true product would fit, as with 2^512 - 1
// times 1.
TEST(Multiply, ThirtyTwoWordRule) {
  BigNumber all16 = Dec(Pow256);  // 2^256 has 17 words
  DecrementBig(all16, all16);     // 2^256 - 1: 16 words of 65535
  BigNumber p;
  MultiplyBig(all16, all16, p);  // (2^256 - 1)^2 = 2^512 - 2^257 + 1
  // 2^512 does not fit a cell, so the expected value starts from 2^512 - 1, takes away 2^257 and
  // adds 2 instead of 1.
  BigNumber want = Dec(Max512);
  BigNumber twice = Dec(Pow256);
  ShiftLeftBig(twice, 1);
  AbsDiffBig(want, twice, want);
  AddSmallBig(want, 2);
  EXPECT_TRUE(SameCell(p, want));
  EXPECT_EQ(p.length, 64);

  struct Case {
    BigNumber a, b;
  } overLimit[] = {
      {Dec(Pow256), all16},        // 17 + 16 words
      {SmallBig(0), Dec(Max512)},  // 1 + 32 words: the rule comes before the zero test
      {Dec(Max512), SmallBig(1)},
  };
  for (const auto& c : overLimit) {
    MultiplyBig(c.a, c.b, p);
    EXPECT_TRUE(SameCell(p, SmallBig(1)));
  }
  MultiplyBig(SmallBig(0), all16, p);
  EXPECT_TRUE(SameCell(p, SmallBig(0)));
  BigNumber x = SmallBig(0xFFFFFFFFFFFFFFFFull);
  // The square of a 4-word number needs 8 words and is written over both factors.
  MultiplyBig(x, x, x);
  EXPECT_TRUE(SameCell(x, Dec("340282366920938463426481119284349108225")));
}

// Division by zero does not fail: 7 / 0 gives 0 and 0, while 0 / 0 gives quotient 1, as the other
// equal pairs do. In the last row 2^512 - 1 is (2^256 - 1) * 2^256 + (2^256 - 1), so quotient and
// remainder are the same.
TEST(Divide, FixedResultsAndSmallCases) {
  struct Case {
    std::string a, b, q, r;
  } cases[] = {
      {"7", "0", "0", "0"},
      {"0", "0", "1", "0"},
      {"5", "5", "1", "0"},
      {"3", "5", "0", "3"},
      {"0", "5", "0", "0"},
      {"65536", "2", "32768", "0"},
      {"4294967296", "65535", "65537", "1"},
      {Max512, "1", Max512, "0"},
      {Max512, Max512, "1", "0"},
      {Max512, Pow256, "115792089237316195423570985008687907853269984665640564039457584007913129639935",
       "115792089237316195423570985008687907853269984665640564039457584007913129639935"},
  };
  for (const auto& c : cases) {
    BigNumber q, r;
    DivModBig(Dec(c.a), Dec(c.b), q, r);
    EXPECT_TRUE(SameCell(q, Dec(c.q))) << c.a << " / " << c.b;
    EXPECT_TRUE(SameCell(r, Dec(c.r))) << c.a << " % " << c.b;
  }
  BigNumber a = Dec("123456789012345678901234567890");
  BigNumber b = Dec("987654321987");
  // The outputs are crossed, quotient into the divisor and remainder into the dividend, so neither
  // operand may be needed once its cell is written.
  DivModBig(a, b, b, a);  // results into the input cells
  EXPECT_TRUE(SameCell(b, Dec("124999998748520313")));
  EXPECT_TRUE(SameCell(a, Dec("645722545959")));
}

// A zero operand returns the other one, and two zeros give 0. 2^511 and 96 share only the factor
// 2^5, hence 32.
TEST(Gcd, EdgeCases) {
  BigNumber p40 = SmallBig(1ull << 40), p20 = SmallBig(1ull << 20);
  BigNumber big = Dec(Max512);
  BigNumber pow511 = SmallBig(1);
  ShiftLeftBig(pow511, 511);
  struct Case {
    BigNumber a, b, g;
  } cases[] = {
      {SmallBig(12), SmallBig(18), SmallBig(6)},
      {SmallBig(0), SmallBig(7), SmallBig(7)},
      {SmallBig(7), SmallBig(0), SmallBig(7)},
      {SmallBig(0), SmallBig(0), SmallBig(0)},
      {p40, p20, p20},
      {SmallBig(1), big, SmallBig(1)},
      {big, big, big},
      {pow511, SmallBig(96), SmallBig(32)},
      {big, Dec("3"), Dec("3")},  // 2^512 - 1 is divisible by 3
      // 5 (3 2^130 + 1) and 5 (2^130 + 1): the first difference has whole zero low limbs
      {Dec("20416942015256307807802476445906092687365"), Dec("6805647338418769269267492148635364229125"),
       SmallBig(5)},
      {Dec("1000000000000000000000000000000000000000000000000000000000000000000000000000002000000"),
       Dec("2000000000000000000000000000000000000000000000000000000000000000000000000000004000000"),
       Dec("1000000000000000000000000000000000000000000000000000000000000000000000000000002000000")},
  };
  for (const auto& c : cases) {
    BigNumber g;
    GcdBig(c.a, c.b, g);
    EXPECT_TRUE(SameCell(g, c.g)) << BigToDecimal(c.a) << ", " << BigToDecimal(c.b);
  }
}

}  // namespace

namespace {

// Stricter than SameCell, since words above the length must be zero too. The length is checked
// first because it is then used as an index; a lone zero word is allowed, being the number 0.
bool Normalised(const BigNumber& n) {
  if (n.length < 2 || n.length > 64 || n.length % 2 != 0) return false;
  if (n.length > 2 && n.word[n.length / 2 - 1] == 0) return false;
  for (int i = n.length / 2; i < BigWords; ++i) {
    if (n.word[i] != 0) return false;
  }
  return true;
}

// Cells with impossible lengths (0, odd, above 64) and stale words: every operation still
// gives a normalised cell and stays inside it.
TEST(MalformedCells, EveryOperationStaysInsideTheCell) {
  std::mt19937_64 rng(404);
  for (int i = 0; i < 2000; ++i) {
    BigNumber a, b;
    for (BigNumber* c : {&a, &b}) {
      // A third of the lengths lie in 0 to 69, around the valid range with odd values among them;
      // the others may be anything 16 bits hold.
      c->length = static_cast<uint16_t>(rng() % 3 == 0 ? rng() % 70 : rng());
      for (uint16_t& w : c->word) w = static_cast<uint16_t>(rng());
    }
    BigNumber r, r2, x = a;
    // Only a successful call promises a result. After a refusal the cell may still be
    // uninitialised or, for the in-place operations below, hold the malformed input.
    if (AddBig(a, b, r)) {
      EXPECT_TRUE(Normalised(r));
    }
    AbsDiffBig(a, b, r);
    EXPECT_TRUE(Normalised(r));
    MultiplyBig(a, b, r);
    EXPECT_TRUE(Normalised(r));
    DivModBig(a, b, r, r2);
    EXPECT_TRUE(Normalised(r) && Normalised(r2));
    GcdBig(a, b, r);
    EXPECT_TRUE(Normalised(r));
    PowModBig(a, SmallBig(rng() % 5), b, r);
    EXPECT_TRUE(Normalised(r));
    HalveWhileEven(x);
    EXPECT_TRUE(Normalised(x));
    x = a;
    if (ShiftLeftBig(x, static_cast<uint16_t>(rng() % 600))) {
      EXPECT_TRUE(Normalised(x));
    }
    DecrementBig(a, r);
    EXPECT_TRUE(Normalised(r));
    x = a;
    if (AddSmallBig(x, 1)) {
      EXPECT_TRUE(Normalised(x));
    }
    // 155 is the number of digits of 2^512 - 1, the largest value a cell can hold.
    EXPECT_LE(BigToDecimal(a).size(), 155u);
  }
}

}  // namespace
