// PowModBig: its fixed results, and exactness for every modulus size, odd and even, against
// the word-by-word exponentiation (double-width products above 2^256).
#include <gtest/gtest.h>

#include <random>

#include "bignum/big_number.h"
#include "tests/bignum/bignum_cases.h"
#include "tests/support/literal_bignum.h"

namespace {

TEST(PowMod, FixedResults) {
  BigNumber m = Dec("1000000007");
  BigNumber big = Dec("123456789012345678901234567890");  // above the modulus
  struct Case {
    BigNumber base, exponent, modulus, want;
  } cases[] = {
      {SmallBig(5), SmallBig(0), m, SmallBig(1)},
      {SmallBig(5), SmallBig(0), SmallBig(1), SmallBig(1)},  // 1 even modulo 1
      {SmallBig(0), SmallBig(0), SmallBig(0), SmallBig(1)},
      {m, SmallBig(1), m, SmallBig(0)},
      {m, SmallBig(12345), m, SmallBig(0)},
      {big, SmallBig(1), m, big},  // exponent 1 returns the base, unreduced
      {big, SmallBig(2), m, Dec("562701352")},
      {SmallBig(3), SmallBig(5), SmallBig(1), SmallBig(0)},
      {SmallBig(3), SmallBig(5), SmallBig(0), SmallBig(0)},
      {SmallBig(0), SmallBig(5), SmallBig(7), SmallBig(0)},
      {SmallBig(2), SmallBig(10), SmallBig(1024), SmallBig(0)},
      {SmallBig(2), SmallBig(10), SmallBig(1025), SmallBig(1024)},
      {SmallBig(3), SmallBig(1000000006), m, SmallBig(1)},  // Fermat
      {big, SmallBig(3), SmallBig(1002), SmallBig(78)},     // even modulus, base above it
      {big, SmallBig(5), Dec("1180591620717411303424"), Dec("489535618970713501984")},  // 2^70
  };
  for (const auto& c : cases) {
    BigNumber r;
    PowModBig(c.base, c.exponent, c.modulus, r);
    EXPECT_TRUE(SameCell(r, c.want)) << BigToDecimal(c.base) << "^" << BigToDecimal(c.exponent) << " mod "
                                     << BigToDecimal(c.modulus);
  }
}

TEST(PowMod, ResultMayBeAnInputCell) {
  BigNumber x = SmallBig(3);
  PowModBig(x, SmallBig(200), Dec("1000000007"), x);
  BigNumber want;
  literal::PowModBig(SmallBig(3), SmallBig(200), Dec("1000000007"), want);
  EXPECT_TRUE(SameCell(x, want));
}

// Fermat's little theorem for a prime above 2^500 (2^521 - 1 would not fit; 2^511 + 111 is
// prime) shows exactness where the 32-word rule would break the powers.
TEST(PowMod, ExactAboveTwoToThe256) {
  BigNumber p = SmallBig(1);
  ShiftLeftBig(p, 511);
  AddSmallBig(p, 111);
  BigNumber e;
  DecrementBig(p, e);
  BigNumber r;
  PowModBig(SmallBig(3), e, p, r);
  EXPECT_TRUE(SameCell(r, SmallBig(1)));
  literal::PowModBig(SmallBig(3), e, p, r);  // the rule-bound original is wrong here
  EXPECT_FALSE(SameCell(r, SmallBig(1)));
}

TEST(PowMod, AgainstReferenceAtEveryWordCount) {
  std::mt19937_64 rng(99);
  for (int words = 1; words <= BigWords; ++words) {
    for (int round = 0; round < 6; ++round) {
      BigNumber m = RandomBig(rng, words);
      if (round % 2 == 0)
        m.word[0] |= 1;
      else
        m.word[0] &= 0xFFFE;
      if (words == 1 && m.word[0] < 2) m.word[0] = 2 + round;
      BigNumber base = RandomBig(rng, 1 + static_cast<int>(rng() % words)), q;
      DivModBig(base, m, q, base);  // callers pass a base below the modulus
      BigNumber e = RandomBig(rng, 1 + static_cast<int>(rng() % 4));
      BigNumber fast, ref;
      PowModBig(base, e, m, fast);
      if (words <= 16) {
        literal::PowModBig(base, e, m, ref);
      } else {
        literal::PowModExact(base, e, m, ref);
      }
      EXPECT_TRUE(SameCell(fast, ref)) << words << " words, modulus " << BigToDecimal(m);
    }
  }
}

}  // namespace
