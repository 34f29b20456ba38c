// The fixed-size Montgomery kernels (one limb, two limbs, three to eight) against products and
// remainders formed in the word-by-word arithmetic, for edge and random moduli of each size;
// and the native binary gcds against Euclid's.
#include "bignum/montgomery.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bignum/limbs.h"
#include "tests/support/literal_bignum.h"

namespace {

using u128 = unsigned __int128;
using montgomery::Residue;

template <int N>
BigNumber Cell(const Residue<N>& r) {
  BigNumber n;
  limbs::Store(r.limb, N, n);
  return n;
}

template <int N>
Residue<N> FromCell(const BigNumber& cell) {
  uint64_t all[limbs::CellLimbs];
  limbs::Load(cell, all);
  Residue<N> r;
  for (int i = 0; i < N; ++i) r.limb[i] = all[i];
  return r;
}

// (a * b * 2^shift) mod n in the literal arithmetic.
BigNumber ReferenceMulMod(const BigNumber& a, const BigNumber& b, int shift, const BigNumber& n) {
  literal::Wide p = literal::MultiplyWide(literal::ToWide(a), literal::ToWide(b));
  for (int i = 0; i < shift; i += 16) p = literal::MultiplyWide(p, literal::ToWide(U64ToCell(65536)));
  literal::Wide q;
  literal::Wide r;
  literal::DivModWide(p, literal::ToWide(n), q, r);
  BigNumber cell;
  literal::FromWide(r, cell);
  return cell;
}

u128 ReferenceMulMod(u128 a, u128 b, int shift, u128 n) {
  return CellToU128(ReferenceMulMod(U128ToCell(a), U128ToCell(b), shift, U128ToCell(n)));
}

u128 Random128(std::mt19937_64& rng) { return (static_cast<u128>(rng()) << 64) | rng(); }

// Values worth trying below n: the ends of the range and random ones.
std::vector<u128> Values(std::mt19937_64& rng, u128 n) {
  std::vector<u128> v = {0, 1, 2, n - 1, n - 2, n / 2, n / 2 + 1};
  for (int i = 0; i < 6; ++i) v.push_back(Random128(rng) % n);
  return v;
}

TEST(MontgomeryKernels, TwoLimbsForEveryModulusSize) {
  std::mt19937_64 rng(128);
  const u128 top = ~u128{0};
  std::vector<u128> moduli = {
      (u128{1} << 64) + 1,
      (u128{1} << 64) + 3,
      top,
      top - 2,
      (u128{1} << 127) + 1,
      (u128{1} << 127) - 1,
      (u128{1} << 65) - 1,
      (top << 64) | 1,                 // low limb 1, high limb full
      (u128{1} << 64) | ~uint64_t{0},  // high limb 1, low limb full
  };
  for (int i = 0; i < 40; ++i) {
    int bits = 65 + i % 64;
    u128 n = Random128(rng) >> (128 - bits);
    n |= (u128{1} << (bits - 1)) | 1;
    moduli.push_back(n);
  }
  auto residue = [](u128 v) {
    Residue<2> r;
    montgomery::FromU128(v, r.limb);
    return r;
  };
  auto value = [](const Residue<2>& r) { return montgomery::ToU128(r.limb); };
  for (u128 n : moduli) {
    const montgomery::Modulus<2> m = montgomery::MakeModulus(residue(n));
    ASSERT_EQ(value(m.one), ReferenceMulMod(1, 1, 128, n));
    ASSERT_EQ(value(m.rSquared), ReferenceMulMod(1, 1, 256, n));
    ASSERT_EQ(m.inverse * static_cast<uint64_t>(n), ~uint64_t{0});  // -n^-1: n * inverse = -1
    const std::vector<u128> values = Values(rng, n);
    for (u128 a : values) {
      const Residue<2> af = montgomery::ToForm(m, residue(a));
      ASSERT_EQ(value(af), ReferenceMulMod(a, 1, 128, n));
      ASSERT_EQ(value(montgomery::FromForm(m, af)), a);  // back from the form
      for (u128 b : values) {
        const Residue<2> bf = montgomery::ToForm(m, residue(b));
        ASSERT_EQ(value(montgomery::Multiply(m, af, bf)), ReferenceMulMod(a, b, 128, n));
        const u128 sum = value(montgomery::Add(m, residue(a), residue(b)));
        const u128 difference = value(montgomery::Subtract(m, residue(a), residue(b)));
        ASSERT_LT(sum, n);
        ASSERT_LT(difference, n);
        ASSERT_EQ(value(montgomery::Subtract(m, residue(sum), residue(b))), a);  // a + b - b
        ASSERT_EQ(value(montgomery::Add(m, residue(difference), residue(b))), a);
      }
    }
  }
}

TEST(MontgomeryKernels, OneLimbForEveryModulusSize) {
  std::mt19937_64 rng(64);
  std::vector<uint64_t> moduli = {3, 5, 65537, (uint64_t{1} << 63) + 1, ~uint64_t{0}, ~uint64_t{0} - 58};
  for (int i = 0; i < 40; ++i) moduli.push_back((rng() >> (i % 62)) | 3);
  for (uint64_t n : moduli) {
    const montgomery::Modulus<1> m = montgomery::MakeModulus(Residue<1>{n});
    ASSERT_EQ(m.inverse * n, ~uint64_t{0});
    for (u128 a128 : Values(rng, n)) {
      const uint64_t a = static_cast<uint64_t>(a128);
      const Residue<1> af = montgomery::ToForm(m, Residue<1>{a});
      ASSERT_EQ(af.limb[0], ReferenceMulMod(a, 1, 64, n));
      ASSERT_EQ(montgomery::FromForm(m, af).limb[0], a);
      for (u128 b128 : Values(rng, n)) {
        const uint64_t b = static_cast<uint64_t>(b128);
        const Residue<1> bf = montgomery::ToForm(m, Residue<1>{b});
        ASSERT_EQ(montgomery::Multiply(m, af, bf).limb[0], ReferenceMulMod(a, b, 64, n));
        ASSERT_EQ(montgomery::Square(m, af).limb[0], ReferenceMulMod(a, a, 64, n));
        const Residue<1> sum = montgomery::Add(m, Residue<1>{a}, Residue<1>{b});
        ASSERT_EQ(montgomery::Subtract(m, sum, Residue<1>{b}).limb[0], a);
      }
    }
  }
}

// Three limbs and more: the constants, every operation, and the pointer forms written over
// their own inputs, for moduli at the edges of the size (top limb 1 or full, low limb 1) and
// random ones.
template <int N>
void CheckLimbCount(std::mt19937_64& rng) {
  std::vector<Residue<N>> moduli;
  Residue<N> edge;
  for (int i = 0; i < N; ++i) edge.limb[i] = ~uint64_t{0};
  moduli.push_back(edge);  // 2^(64 N) - 1
  edge.limb[0] = 1;
  moduli.push_back(edge);
  for (int i = 0; i < N; ++i) edge.limb[i] = i == 0 || i == N - 1 ? 1 : 0;
  moduli.push_back(edge);  // 2^(64 (N - 1)) + 1
  for (int k = 0; k < 6; ++k) {
    Residue<N> r;
    for (int i = 0; i < N; ++i) r.limb[i] = rng();
    r.limb[0] |= 1;
    r.limb[N - 1] >>= rng() % 63;
    r.limb[N - 1] |= 1;
    moduli.push_back(r);
  }
  for (const Residue<N>& modulus : moduli) {
    const BigNumber n = Cell(modulus);
    const montgomery::Modulus<N> m = montgomery::MakeModulus(modulus);
    ASSERT_EQ(m.inverse * modulus.limb[0], ~uint64_t{0});
    ASSERT_TRUE(CompareBig(Cell(m.one), ReferenceMulMod(SmallBig(1), SmallBig(1), 64 * N, n)) == BigEqual);
    ASSERT_TRUE(CompareBig(Cell(m.rSquared), ReferenceMulMod(SmallBig(1), SmallBig(1), 128 * N, n)) ==
                BigEqual);
    std::vector<BigNumber> values = {SmallBig(0), SmallBig(1)};
    BigNumber top;
    DecrementBig(n, top);
    values.push_back(top);
    for (int k = 0; k < 4; ++k) {
      Residue<N> r;
      for (int i = 0; i < N; ++i) r.limb[i] = rng();
      BigNumber q;
      BigNumber v;
      DivModBig(Cell(r), n, q, v);
      values.push_back(v);
    }
    for (const BigNumber& a : values) {
      const Residue<N> af = montgomery::ToForm(m, FromCell<N>(a));
      ASSERT_TRUE(CompareBig(Cell(montgomery::FromForm(m, af)), a) == BigEqual);
      for (const BigNumber& b : values) {
        const Residue<N> bf = montgomery::ToForm(m, FromCell<N>(b));
        const BigNumber product = ReferenceMulMod(a, b, 0, n);
        ASSERT_TRUE(CompareBig(Cell(montgomery::FromForm(m, montgomery::Multiply(m, af, bf))), product) ==
                    BigEqual)
            << N << " limbs";
        Residue<N> inPlace = af;
        montgomery::MultiplyLimbs<N>(inPlace.limb, bf.limb, m.n.limb, m.inverse, inPlace.limb);
        ASSERT_TRUE(inPlace == montgomery::Multiply(m, af, bf));
        // a + b mod n without a sum that may pass 2^512: a - (n - b) when a >= n - b.
        BigNumber rest;
        AbsDiffBig(n, b, rest);
        BigNumber sum;
        if (CompareBig(a, rest) == BigSmaller) {
          AddBig(a, b, sum);
        } else {
          AbsDiffBig(a, rest, sum);
        }
        ASSERT_TRUE(CompareBig(Cell(montgomery::Add(m, FromCell<N>(a), FromCell<N>(b))), sum) == BigEqual);
        ASSERT_TRUE(montgomery::Subtract(m, FromCell<N>(sum), FromCell<N>(b)) ==
                    FromCell<N>(a));  // a + b - b
      }
      const BigNumber square = ReferenceMulMod(a, a, 0, n);
      Residue<N> inPlace = af;
      montgomery::SquareLimbs<N>(inPlace.limb, m.n.limb, m.inverse, inPlace.limb);
      ASSERT_TRUE(CompareBig(Cell(montgomery::FromForm(m, inPlace)), square) == BigEqual) << N << " limbs";
    }
  }
}

TEST(MontgomeryKernels, ThreeToEightLimbs) {
  std::mt19937_64 rng(512);
  CheckLimbCount<3>(rng);
  CheckLimbCount<4>(rng);
  CheckLimbCount<5>(rng);
  CheckLimbCount<6>(rng);
  CheckLimbCount<7>(rng);
  CheckLimbCount<8>(rng);
}

// The loose kernels on two to eight limbs, for moduli with the room (up to the largest, the
// top limb 2^60 - 1) and operands up to 4n - 1: every product and square is below 2n and is
// a b / R mod n, checked as result * R = a b mod n; differences stay below their bound, and
// values below 3n tighten to the residue.
template <int N>
void CheckLooseKernels(std::mt19937_64& rng) {
  std::vector<Residue<N>> moduli;
  Residue<N> edge;
  for (int i = 0; i < N; ++i) edge.limb[i] = ~uint64_t{0};
  edge.limb[N - 1] = (uint64_t{1} << 60) - 1;
  moduli.push_back(edge);  // the largest with the room
  edge.limb[0] = 1;
  moduli.push_back(edge);
  for (int i = 0; i < N; ++i) edge.limb[i] = i == 0 || i == N - 1 ? 1 : 0;
  moduli.push_back(edge);  // 2^(64 (N - 1)) + 1
  for (int k = 0; k < 8; ++k) {
    Residue<N> r;
    for (int i = 0; i < N; ++i) r.limb[i] = rng();
    r.limb[0] |= 1;
    r.limb[N - 1] >>= 4 + rng() % 60;
    r.limb[N - 1] |= 1;
    moduli.push_back(r);
  }
  for (const Residue<N>& modulus : moduli) {
    const BigNumber n = Cell(modulus);
    const montgomery::Modulus<N> m = montgomery::MakeModulus(modulus);
    ASSERT_TRUE(montgomery::HasLooseRoom(m));
    BigNumber twoN, threeN, fourN;
    ASSERT_TRUE(AddBig(n, n, twoN));
    ASSERT_TRUE(AddBig(twoN, n, threeN));
    ASSERT_TRUE(AddBig(twoN, twoN, fourN));
    ASSERT_TRUE(montgomery::AddUnreduced(montgomery::AddUnreduced(modulus, modulus), modulus) ==
                FromCell<N>(threeN));
    std::vector<BigNumber> values = {SmallBig(0), SmallBig(1), n, twoN, threeN};
    for (const BigNumber& end : {n, twoN, threeN, fourN}) {
      BigNumber below;
      DecrementBig(end, below);
      values.push_back(below);
    }
    for (int k = 0; k < 5; ++k) {
      Residue<N> r;
      for (int i = 0; i < N; ++i) r.limb[i] = rng();
      BigNumber q, v;
      DivModBig(Cell(r), fourN, q, v);
      values.push_back(v);
    }
    // r = a b / R mod n, below 2n, when r R = a b mod n.
    auto expectProduct = [&](const Residue<N>& r, const BigNumber& a, const BigNumber& b) {
      ASSERT_TRUE(CompareBig(Cell(r), twoN) == BigSmaller) << N << " limbs";
      ASSERT_TRUE(CompareBig(ReferenceMulMod(Cell(r), SmallBig(1), 64 * N, n), ReferenceMulMod(a, b, 0, n)) ==
                  BigEqual)
          << N << " limbs";
    };
    for (const BigNumber& a : values) {
      const Residue<N> ar = FromCell<N>(a);
      const BigNumber residue = ReferenceMulMod(a, SmallBig(1), 0, n);
      expectProduct(montgomery::SquareLoose(m, ar), a, a);
      if (CompareBig(a, threeN) == BigSmaller) {
        ASSERT_TRUE(CompareBig(Cell(montgomery::Tighten(m, ar)), residue) == BigEqual);
      }
      for (const BigNumber& b : values) {
        const Residue<N> br = FromCell<N>(b);
        expectProduct(montgomery::MultiplyLoose(m, ar, br), a, b);
        // a - b below the bound 4n, and difference + b = a mod n
        const Residue<N> difference = montgomery::SubtractLoose(ar, br, FromCell<N>(fourN));
        ASSERT_TRUE(CompareBig(Cell(difference), fourN) == BigSmaller);
        BigNumber sum;
        ASSERT_TRUE(AddBig(Cell(difference), b, sum));
        ASSERT_TRUE(CompareBig(ReferenceMulMod(sum, SmallBig(1), 0, n), residue) == BigEqual);
      }
    }
  }
}

TEST(MontgomeryKernels, LooseOnTwoAndThreeLimbs) {
  std::mt19937_64 rng(60);
  CheckLooseKernels<2>(rng);
  CheckLooseKernels<3>(rng);
  // No room from the top limb 2^60 up, nor on other limb counts.
  Residue<2> two{{1, uint64_t{1} << 60}};
  EXPECT_FALSE(montgomery::HasLooseRoom(montgomery::MakeModulus(two)));
  Residue<3> three{{1, 0, (uint64_t{1} << 60) - 1}};
  EXPECT_TRUE(montgomery::HasLooseRoom(montgomery::MakeModulus(three)));
  three.limb[2] = ~uint64_t{0};
  EXPECT_FALSE(montgomery::HasLooseRoom(montgomery::MakeModulus(three)));
  EXPECT_FALSE(montgomery::HasLooseRoom(montgomery::MakeModulus(Residue<1>{{101}})));
  Residue<4> four{{1, 0, 0, 1}};
  EXPECT_TRUE(montgomery::HasLooseRoom(montgomery::MakeModulus(four)));
  four.limb[3] = uint64_t{1} << 60;
  EXPECT_FALSE(montgomery::HasLooseRoom(montgomery::MakeModulus(four)));
  // Past eight limbs the kernels run to the modulus's own count: no loose residues there.
  Residue<16> wide{};
  wide.limb[0] = 1;
  wide.limb[8] = 1;
  EXPECT_FALSE(montgomery::HasLooseRoom(montgomery::MakeModulus(wide)));
}

// Four to eight limbs, the sizes of the curves' cofactors from C60 to C155.
TEST(MontgomeryKernels, LooseOnFourToEightLimbs) {
  std::mt19937_64 rng(61);
  CheckLooseKernels<4>(rng);
  CheckLooseKernels<5>(rng);
  CheckLooseKernels<6>(rng);
  CheckLooseKernels<7>(rng);
  CheckLooseKernels<8>(rng);
}

TEST(MontgomeryKernels, InverseModTwoToThe64) {
  std::mt19937_64 rng(3);
  for (int i = 0; i < 1000; ++i) {
    const uint64_t odd = rng() | 1;
    ASSERT_EQ(odd * montgomery::InverseMod2To64(odd), 1u) << odd;
  }
  ASSERT_EQ(montgomery::InverseMod2To64(1), 1u);
  ASSERT_EQ(montgomery::InverseMod2To64(~uint64_t{0}), ~uint64_t{0});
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
    u128 a = (Random128(rng) >> (rng() % 128)) * (common | 1);
    u128 b = (Random128(rng) >> (rng() % 128)) * (common | 1);
    if (i % 50 == 0) a = 0;
    if (i % 70 == 0) b <<= 40;  // unequal powers of two
    ASSERT_EQ(limbs::Gcd128(a, b), euclid(a, b));
    ASSERT_EQ(limbs::Gcd64(static_cast<uint64_t>(a), static_cast<uint64_t>(b)),
              static_cast<uint64_t>(euclid(static_cast<uint64_t>(a), static_cast<uint64_t>(b))));
  }
}

}  // namespace
