// The one- and two-limb Montgomery kernels of the search and the test, against products and
// remainders formed in the word-by-word arithmetic, for edge and random moduli of their ranges.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "factor/limbs.h"
#include "factor/mont128.h"
#include "factor/mont64.h"
#include "tests/support/literal_bignum.h"

namespace {

using u128 = unsigned __int128;

// (a * b * 2^shift) mod n in the literal arithmetic.
u128 ReferenceMulMod(u128 a, u128 b, int shift, u128 n) {
  literal::Wide p = literal::MultiplyWide(literal::ToWide(U128ToCell(a)), literal::ToWide(U128ToCell(b)));
  // Each round multiplies by 2^16, so the shift has to be a multiple of 16: 64 takes 4 rounds, 128
  // takes 8 and 256 takes 16.
  for (int i = 0; i < shift; i += 16) p = literal::MultiplyWide(p, literal::ToWide(U64ToCell(65536)));
  literal::Wide q;
  literal::Wide r;
  literal::DivModWide(p, literal::ToWide(U128ToCell(n)), q, r);
  BigNumber cell;
  literal::FromWide(r, cell);
  return CellToU128(cell);
}

u128 Random128(std::mt19937_64& rng) { return (static_cast<u128>(rng()) << 64) | rng(); }

// Values worth trying below n: the ends of the range and random ones.
std::vector<u128> Values(std::mt19937_64& rng, u128 n) {
  // Every entry is below n only from n = 3 up: there n / 2 + 1 is 2, the same as n - 1. Small
  // moduli just repeat some values.
  std::vector<u128> v = {0, 1, 2, n - 1, n - 2, n / 2, n / 2 + 1};
  for (int i = 0; i < 6; ++i) v.push_back(Random128(rng) % n);
  return v;
}

TEST(MontgomeryKernels, TwoLimbsForEveryModulusSize) {
  std::mt19937_64 rng(128);
  const u128 top = ~u128{0};
  // All are odd, as Montgomery reduction needs an inverse of n modulo a power of two, and all
  // exceed 2^64, so the high limb is never zero.
  std::vector<u128> moduli = {
      (u128{1} << 64) + 1, (u128{1} << 64) + 3, top, top - 2, (u128{1} << 127) + 1,
      (u128{1} << 127) - 1, (u128{1} << 65) - 1, (top << 64) | 1,  // low limb 1, high limb full
      (u128{1} << 64) | ~uint64_t{0},                              // high limb 1, low limb full
  };
  for (int i = 0; i < 40; ++i) {
    // With i from 0 to 39 the widths run from 65 to 104 bits; the fixed list above holds the
    // moduli near 2^127 and 2^128.
    int bits = 65 + i % 64;
    u128 n = Random128(rng) >> (128 - bits);
    // Setting the top bit makes the width exact, and setting the lowest keeps n odd.
    n |= (u128{1} << (bits - 1)) | 1;
    moduli.push_back(n);
  }
  for (u128 n : moduli) {
    const Mont128 m = Mont128Setup(n);
    ASSERT_EQ(m.one, ReferenceMulMod(1, 1, 128, n));
    // 2^256 mod n: a Montgomery product divides by 2^128, so a times this gives a * 2^128, the
    // form of a.
    ASSERT_EQ(m.rSquared, ReferenceMulMod(1, 1, 256, n));
    const std::vector<u128> values = Values(rng, n);
    for (u128 a : values) {
      const u128 af = Mont128ToForm(m, a);
      ASSERT_EQ(af, ReferenceMulMod(a, 1, 128, n));
      ASSERT_EQ(Mont128Multiply(m, af, 1), a);  // back from the form
      for (u128 b : values) {
        const u128 bf = Mont128ToForm(m, b);
        ASSERT_EQ(Mont128Multiply(m, af, bf), ReferenceMulMod(a, b, 128, n));
        // For n near 2^128 the plain sum overflows: with n = 2^128 - 1 and a = b = n - 1 the carry
        // must be counted to reach n - 2.
        const u128 sum = Mont128Add(m, a, b);
        const u128 difference = Mont128Subtract(m, a, b);
        ASSERT_LT(sum, n);
        ASSERT_LT(difference, n);
        ASSERT_EQ(Mont128Subtract(m, sum, b), a);  // a + b - b
        ASSERT_EQ(Mont128Add(m, difference, b), a);
      }
    }
  }
}

TEST(MontgomeryKernels, OneLimbForEveryModulusSize) {
  std::mt19937_64 rng(64);
  std::vector<uint64_t> moduli = {3, 5, 65537, (uint64_t{1} << 63) + 1, ~uint64_t{0}, ~uint64_t{0} - 58};
  // The | 3 keeps the modulus odd and at least 3, however far the draw is shifted down.
  for (int i = 0; i < 40; ++i) moduli.push_back((rng() >> (i % 62)) | 3);
  for (uint64_t n : moduli) {
    const Mont64 m = Mont64Setup(n);
    for (u128 a128 : Values(rng, n)) {
      const uint64_t a = static_cast<uint64_t>(a128);
      const uint64_t af = Mont64ToForm(m, a);
      ASSERT_EQ(af, ReferenceMulMod(a, 1, 64, n));
      ASSERT_EQ(Mont64FromForm(m, af), a);
      for (u128 b128 : Values(rng, n)) {
        const uint64_t b = static_cast<uint64_t>(b128);
        ASSERT_EQ(Mont64Multiply(m, af, Mont64ToForm(m, b)), ReferenceMulMod(a, b, 64, n));
        ASSERT_EQ(Mont64Subtract(m, Mont64Add(m, a, b), b), a);
      }
    }
  }
}

TEST(MontgomeryKernels, BinaryGcd) {
  std::mt19937_64 rng(9);
  auto euclid = [](u128 a, u128 b) {
    while (b != 0) {
      const u128 t = a % b;
      a = b;
      b = t;
    }
    return a;
  };
  for (int i = 0; i < 2000; ++i) {
    const u128 common = Random128(rng) >> (64 + rng() % 64);
    // The product may wrap modulo 2^128 and lose the common factor; the check still holds because
    // both gcds take the wrapped values.
    u128 a = (Random128(rng) >> (rng() % 128)) * (common | 1);
    u128 b = (Random128(rng) >> (rng() % 128)) * (common | 1);
    // A zero operand must give back the other one, as euclid does.
    if (i % 50 == 0) a = 0;
    ASSERT_EQ(Gcd128(a, b), euclid(a, b));
    ASSERT_EQ(Gcd64(static_cast<uint64_t>(a), static_cast<uint64_t>(b)),
              static_cast<uint64_t>(euclid(static_cast<uint64_t>(a), static_cast<uint64_t>(b))));
  }
}

}  // namespace
