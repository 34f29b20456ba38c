// The limb kernels against the word-by-word reference and against unsigned __int128, on
// seeded random operands of every word count.
#include <gtest/gtest.h>

#include <random>

#include "bignum/big_number.h"
#include "tests/bignum/bignum_cases.h"
#include "tests/support/literal_bignum.h"

namespace {

using u128 = unsigned __int128;

// Runs the kernels and the slow reference on the same operands and demands identical cells. The
// fixed seed makes a failure repeatable. Every fifth round starts with b as a copy of a, since
// random draws would hardly ever give equal operands.
TEST(AgainstReference, EveryOperationAtEveryWordCount) {
  std::mt19937_64 rng(20261222);
  for (int wa = 1; wa <= BigWords; ++wa) {
    for (int round = 0; round < 40; ++round) {
      int wb = 1 + static_cast<int>(rng() % BigWords);
      BigNumber a = RandomBig(rng, wa);
      BigNumber b = round % 5 == 0 ? a : RandomBig(rng, wb);
      // Equal top words force a decision further down. The copied word is never zero, so b stays
      // normalised; when b is already a copy of a, the write may land on an inner word or above
      // its length.
      if (round % 7 == 0) b.word[wb - 1] = a.word[wa - 1];
      BigNumber fast, ref, fast2, ref2;

      EXPECT_EQ(CompareBig(a, b), literal::CompareBig(a, b));
      bool fits = literal::AddBig(a, b, ref);
      fast = SmallBig(0);
      EXPECT_EQ(AddBig(a, b, fast), fits);
      // On overflow only the two return values are compared, as there is no sum to check.
      if (fits) {
        EXPECT_TRUE(SameCell(fast, ref));
      }
      AbsDiffBig(a, b, fast);
      literal::AbsDiffBig(a, b, ref);
      EXPECT_TRUE(SameCell(fast, ref));
      MultiplyBig(a, b, fast);
      literal::MultiplyBig(a, b, ref);
      EXPECT_TRUE(SameCell(fast, ref)) << wa << " x " << wb << " words";
      DivModBig(a, b, fast, fast2);
      literal::DivModBig(a, b, ref, ref2);
      EXPECT_TRUE(SameCell(fast, ref)) << wa << " / " << wb << " words";
      EXPECT_TRUE(SameCell(fast2, ref2)) << wa << " % " << wb << " words";
      GcdBig(a, b, fast);
      literal::GcdBig(a, b, ref);
      EXPECT_TRUE(SameCell(fast, ref));

      BigNumber h = a, hr = a;
      // Shifting first gives h up to 39 extra trailing zero bits to halve away; a random number
      // has few. The result is ignored, because h is usable whether or not the shift fitted.
      ShiftLeftBig(h, static_cast<uint16_t>(rng() % 40));
      hr = h;
      EXPECT_EQ(HalveWhileEven(h), literal::HalveWhileEven(hr));
      EXPECT_TRUE(SameCell(h, hr));
      uint16_t k = static_cast<uint16_t>(rng() % 70);
      h = a;
      hr = a;
      // Shifts up to 69 cross whole words. The cells are compared after a refused shift too, so
      // both versions must leave the same value behind.
      EXPECT_EQ(ShiftLeftBig(h, k), literal::ShiftLeftBig(hr, k));
      EXPECT_TRUE(SameCell(h, hr));
      DecrementBig(a, fast);
      literal::DecrementBig(a, ref);
      EXPECT_TRUE(SameCell(fast, ref));
      k = static_cast<uint16_t>(rng());
      h = a;
      hr = a;
      EXPECT_EQ(AddSmallBig(h, k), literal::AddSmallBig(hr, k));
      EXPECT_TRUE(SameCell(h, hr));
    }
  }
}

// The bit length is drawn first, so short numbers, zero included, turn up as well as long ones.
// 128 bits are handled apart because shifting a 128-bit value by 128 is undefined.
u128 Random128(std::mt19937_64& rng) {
  int bits = 1 + static_cast<int>(rng() % 128);
  u128 v = (static_cast<u128>(rng()) << 64) | rng();
  return bits == 128 ? v : v & ((static_cast<u128>(1) << bits) - 1);
}

// Euclid's algorithm: (12, 18) becomes (18, 12), (12, 6), (6, 0) and gives 6. Two zeros give 0.
u128 Gcd128(u128 a, u128 b) {
  while (b != 0) {
    u128 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// Both the kernels and the reference against the machine's own 128-bit arithmetic.
TEST(AgainstReference, NativeOneHundredTwentyEightBits) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 3000; ++i) {
    u128 x = Random128(rng), y = Random128(rng);
    BigNumber a = FromU128(x), b = FromU128(y), r, r2;
    for (int impl = 0; impl < 2; ++impl) {
      SCOPED_TRACE(impl == 0 ? "kernels" : "reference");
      auto div = impl == 0 ? DivModBig : literal::DivModBig;
      auto gcd = impl == 0 ? GcdBig : literal::GcdBig;
      auto diff = impl == 0 ? AbsDiffBig : literal::AbsDiffBig;
      // Zero can be drawn, and the native division used for the expected values is undefined for
      // it.
      if (y != 0) {
        div(a, b, r, r2);
        EXPECT_TRUE(SameCell(r, FromU128(x / y)));
        EXPECT_TRUE(SameCell(r2, FromU128(x % y)));
      }
      gcd(a, b, r);
      EXPECT_TRUE(SameCell(r, FromU128(Gcd128(x, y))));
      diff(a, b, r);
      EXPECT_TRUE(SameCell(r, FromU128(x > y ? x - y : y - x)));
      u128 lx = x >> 64, ly = y >> 64;  // products and sums that fit 128 bits
      // A value with a nonzero upper half is replaced by that half, so both factors are below 2^64
      // and the native product cannot wrap.
      BigNumber sa = FromU128(x >> (lx ? 64 : 0)), sb = FromU128(y >> (ly ? 64 : 0));
      (impl == 0 ? MultiplyBig : literal::MultiplyBig)(sa, sb, r);
      EXPECT_TRUE(SameCell(r, FromU128(ToU128(sa) * ToU128(sb))));
      // Halved operands are below 2^127, so their sum stays below 2^128.
      BigNumber ha = FromU128(x >> 1), hb = FromU128(y >> 1);
      (impl == 0 ? AddBig : literal::AddBig)(ha, hb, r);
      EXPECT_TRUE(SameCell(r, FromU128((x >> 1) + (y >> 1))));
    }
  }
}

// Square and multiply over the bits of e, lowest first. With m below 2^64 the reduced factors are
// too, so no product overflows 128 bits. For 3^5 mod 7, r goes 1, 3, 5 while b goes 3, 2, 4.
u128 PowMod128(u128 b, u128 e, uint64_t m) {
  u128 r = 1 % m;
  b %= m;
  while (e != 0) {
    if (e & 1) r = r * b % m;
    b = b * b % m;
    e >>= 1;
  }
  return r;
}

TEST(AgainstReference, PowModBelowTwoToTheSixtyFour) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 2000; ++i) {
    // The random shift varies the size of the modulus; 0 and 1 are replaced by a value of at least
    // 2.
    uint64_t m = rng() >> (rng() % 63);
    if (m < 2) m = 2 + i;
    uint64_t base = rng() % m;
    u128 e = Random128(rng);
    if (e < 2) e = 2;
    BigNumber r;
    PowModBig(SmallBig(base), FromU128(e), SmallBig(m), r);
    EXPECT_TRUE(SameCell(r, FromU128(PowMod128(base, e, m)))) << base << "^e mod " << m;
  }
}

}  // namespace
