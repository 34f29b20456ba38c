// Montgomery arithmetic against PowModBig of the word-by-word reference, on seeded random odd
// moduli of every limb count.
#include "bignum/modular.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/bignum/bignum_cases.h"
#include "tests/support/literal_bignum.h"

namespace {

// The word count runs from 4 * limbs - 3 to 4 * limbs, so rounding up to whole limbs still gives
// `limbs`: for two limbs it asks for 5 to 8 words. The low bit is forced because Montgomery
// reduction needs a modulus that is invertible modulo 2^64.
BigNumber RandomOddModulus(std::mt19937_64& rng, int limbs) {
  int words = 4 * limbs - static_cast<int>(rng() % 4);
  BigNumber m = RandomBig(rng, words);
  m.word[0] |= 1;
  // With a single word, setting the low bit can leave 1, whose only residue is 0.
  if (words == 1 && m.word[0] < 3) m.word[0] = 3;
  return m;
}

// The random width goes from one word up to the width of m, so short values occur too. The
// remainder overwrites the dividend, and it may be 0.
BigNumber Below(std::mt19937_64& rng, const BigNumber& m) {
  BigNumber v = RandomBig(rng, 1 + static_cast<int>(rng() % (m.length / 2))), q;
  DivModBig(v, m, q, v);
  return v;
}

// (a * b) mod m by the reference.
BigNumber ReferenceProduct(const BigNumber& a, const BigNumber& b, const BigNumber& m) {
  // The double-length product is kept in a Wide until it is reduced; only the remainder, which is
  // below m, goes back into a cell.
  literal::Wide q, r;
  literal::DivModWide(literal::MultiplyWide(literal::ToWide(a), literal::ToWide(b)), literal::ToWide(m), q,
                      r);
  BigNumber out;
  literal::FromWide(r, out);
  return out;
}

// The seed is fixed, so a failure repeats. Every result is taken out of Montgomery form before it
// is compared with a plain residue.
TEST(Modular, EveryOperationAtEveryLimbCount) {
  std::mt19937_64 rng(64);
  for (int limbs = 1; limbs <= MaxLimbs; ++limbs) {
    for (int round = 0; round < 12; ++round) {
      BigNumber m = RandomOddModulus(rng, limbs);
      ModContext context;
      ModSetup(context, m);
      // The length counts two bytes per 16-bit word, and four words make a limb: 5 words give (5 +
      // 3) / 4 = 2 limbs.
      ASSERT_EQ(context.limbs, (m.length / 2 + 3) / 4);
      BigNumber a = Below(rng, m), b = Below(rng, m), e = RandomBig(rng, 1 + round % 5);
      ModResidue x, y, z;
      ModToForm(context, a, x);
      ModToForm(context, b, y);
      BigNumber out;
      ModFromForm(context, x, out);
      EXPECT_TRUE(SameCell(out, a));

      ModMultiply(context, x, y, z);
      ModFromForm(context, z, out);
      EXPECT_TRUE(SameCell(out, ReferenceProduct(a, b, m))) << limbs << " limbs";
      ModSquare(context, x, z);
      ModFromForm(context, z, out);
      EXPECT_TRUE(SameCell(out, ReferenceProduct(a, a, m)));

      ModPow(context, x, e, z);
      ModFromForm(context, z, out);
      BigNumber want;
      literal::PowModExact(a, e, m, want);
      // Since a is already below m, a^1 mod m is a itself.
      if (CompareBig(e, SmallBig(1)) == BigEqual) want = a;
      EXPECT_TRUE(SameCell(out, want)) << limbs << " limbs";

      BigNumber sum, diff;
      ModAdd(context, x, y, z);
      ModFromForm(context, z, out);
      AddBig(a, b, sum);
      BigNumber q;
      DivModBig(sum, m, q, sum);
      EXPECT_TRUE(SameCell(out, sum));
      ModSubtract(context, x, y, z);
      ModFromForm(context, z, out);
      AbsDiffBig(a, b, diff);
      // AbsDiffBig yields |a - b|, so a negative difference must be wrapped: for m = 7, a = 2, b =
      // 5 it is 3, and 7 - 3 = 4 is the residue of -3.
      if (CompareBig(a, b) == BigSmaller && CompareBig(diff, SmallBig(0)) != BigEqual) {
        AbsDiffBig(m, diff, diff);
      }
      EXPECT_TRUE(SameCell(out, diff));
      EXPECT_TRUE(ModEqual(context, x, x));
      // Conversion is one-to-one on residues below m, so the forms match exactly when a and b do.
      EXPECT_EQ(ModEqual(context, x, y), CompareBig(a, b) == BigEqual);
    }
  }
}

TEST(Modular, ExtremeModuliAndValues) {
  BigNumber max =
      Dec("13407807929942597099574024998205846127479365820592393377723561443721764030073546976801874"
          "298166903427690031858186486050853753882811946569946433649006084095");
  // These are 3, 2^64 - 1 (one full limb), 2^64 + 1 (top limb 1) and 2^512 - 1.
  const BigNumber moduli[] = {SmallBig(3), SmallBig(0xFFFFFFFFFFFFFFFFull), Dec("18446744073709551617"), max};
  for (const BigNumber& m : moduli) {
    ModContext context;
    ModSetup(context, m);
    BigNumber top;
    DecrementBig(m, top);  // m - 1: the largest residue
    ModResidue x, z;
    ModToForm(context, top, x);
    ModMultiply(context, x, x, z);  // (-1)^2 = 1
    BigNumber out;
    ModFromForm(context, z, out);
    EXPECT_TRUE(SameCell(out, SmallBig(1))) << BigToDecimal(m);
    ModSquare(context, x, z);
    ModFromForm(context, z, out);
    EXPECT_TRUE(SameCell(out, SmallBig(1))) << BigToDecimal(m);
    ModToForm(context, max, x);  // values at or above the modulus are reduced first
    ModFromForm(context, x, out);
    BigNumber q, r;
    // Each of these moduli divides 2^512 - 1, so r is 0 here.
    DivModBig(max, m, q, r);
    EXPECT_TRUE(SameCell(out, r));
    // The addend must be in Montgomery form as well, hence context.one and not a plain 1.
    ModAdd(context, x, context.one, z);
    ModFromForm(context, z, out);
    AddSmallBig(r, 1);
    if (CompareBig(r, m) == BigEqual) r = SmallBig(0);
    EXPECT_TRUE(SameCell(out, r)) << BigToDecimal(m);
  }
}

TEST(Modular, LimbsAboveTheModulusStayZero) {
  ModContext context;
  ModSetup(context, Dec("340282366920938463463374607431768211297"));  // two limbs
  ModResidue x;
  ModToForm(context, SmallBig(7), x);
  using Op = void (*)(const ModContext&, const ModResidue&, ModResidue&);
  const Op ops[] = {
      [](const ModContext& c, const ModResidue& a, ModResidue& o) { ModMultiply(c, a, a, o); },
      [](const ModContext& c, const ModResidue& a, ModResidue& o) { ModSquare(c, a, o); },
      [](const ModContext& c, const ModResidue& a, ModResidue& o) { ModAdd(c, a, a, o); },
      [](const ModContext& c, const ModResidue& a, ModResidue& o) { ModSubtract(c, a, c.one, o); },
      [](const ModContext& c, const ModResidue& a, ModResidue& o) { ModPow(c, a, SmallBig(99), o); },
  };
  for (Op op : ops) {
    ModResidue out;
    // The all-ones fill exposes an operation that leaves the upper limbs unwritten.
    for (uint64_t& limb : out.limb) limb = ~uint64_t{0};  // a stale cell
    op(context, x, out);
    for (int i = 2; i < MaxLimbs; ++i) EXPECT_EQ(out.limb[i], 0u);
  }
}

TEST(Modular, ZeroModulusDoesNotTrap) {
  ModContext context;
  ModSetup(context, SmallBig(0));
  ModResidue x;
  ModToForm(context, SmallBig(12345), x);
  // The output is also both operands.
  ModMultiply(context, x, x, x);
  BigNumber out;
  ModFromForm(context, x, out);
  EXPECT_TRUE(SameCell(out, SmallBig(0)));
}

}  // namespace
