// The binary extended gcd: a times its inverse is 1 modulo n, and a missing inverse comes with
// gcd(a, n), both checked in the word-by-word arithmetic, at one, two, three and eight limbs.
#include "bignum/modular_inverse.h"

#include <gtest/gtest.h>

#include <random>

#include "bignum/limbs.h"
#include "tests/support/literal_bignum.h"

namespace {

template <int N>
BigNumber Cell(const uint64_t* limb) {
  BigNumber n;
  limbs::Store(limb, N, n);
  return n;
}

BigNumber Times(const BigNumber& a, const BigNumber& b) {
  BigNumber p;
  literal::FromWide(literal::MultiplyWide(literal::ToWide(a), literal::ToWide(b)), p);
  return p;
}

// Random odd moduli of N limbs; every third shares a random odd factor d with a, and one a is 0.
template <int N>
void CheckInverses(std::mt19937_64& rng) {
  for (int round = 0; round < 60; ++round) {
    uint64_t n[N];
    uint64_t a[N];
    const BigNumber d = SmallBig(round % 3 == 0 ? (rng() >> 44) | 1 : 1);
    const int dLimbs = round % 3 == 0 ? 1 : 0;
    for (int i = 0; i < N; ++i) n[i] = i < N - dLimbs ? rng() : 0;
    for (int i = 0; i < N; ++i) a[i] = i < N - dLimbs && round != 1 ? rng() : 0;
    n[0] |= 1;
    const BigNumber modulus = Times(Cell<N>(n), d);
    literal::Wide q;
    literal::Wide r;
    literal::DivModWide(literal::ToWide(Times(Cell<N>(a), d)), literal::ToWide(modulus), q, r);
    BigNumber value;
    literal::FromWide(r, value);
    if (literal::CompareBig(modulus, SmallBig(3)) == BigSmaller) continue;
    uint64_t m[limbs::CellLimbs];
    uint64_t v[limbs::CellLimbs];
    limbs::Load(modulus, m);
    limbs::Load(value, v);
    uint64_t out[N];
    const bool invertible = modinverse::InverseModOdd<N>(v, m, out);
    BigNumber g;
    literal::GcdBig(value, modulus, g);
    const bool coprime = g.length == 2 && g.word[0] == 1;
    ASSERT_EQ(invertible, coprime) << N << " limbs, round " << round;
    if (invertible) {
      literal::DivModWide(literal::MultiplyWide(literal::ToWide(value), literal::ToWide(Cell<N>(out))),
                          literal::ToWide(modulus), q, r);
      BigNumber product;
      literal::FromWide(r, product);
      EXPECT_TRUE(product.length == 2 && product.word[0] == 1) << N << " limbs, round " << round;
    } else {
      EXPECT_EQ(literal::CompareBig(Cell<N>(out), g), BigEqual) << N << " limbs, round " << round;
    }
  }
}

TEST(ModularInverse, InverseOrGcdAtEveryWidth) {
  std::mt19937_64 rng(77);
  CheckInverses<1>(rng);
  CheckInverses<2>(rng);
  CheckInverses<3>(rng);
  CheckInverses<8>(rng);
}

}  // namespace
