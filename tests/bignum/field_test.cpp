// The loose field against the exact one over long chains of the operations a curve performs:
// every loose value, brought below n, is the exact field's value, and every exact product is
// checked against the word-by-word arithmetic (r R = a b mod n). Also which field a modulus gets.
#include "bignum/field.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bignum/limbs.h"
#include "tests/support/literal_bignum.h"

namespace {

using montgomery::Residue;

template <int N>
BigNumber Cell(const Residue<N>& r) {
  BigNumber n;
  limbs::Store(r.limb, N, n);
  return n;
}

// a b 2^shift mod n in the literal arithmetic.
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

// The operations in the shapes the curves use them: products and squares of values, of sums of
// two products and of differences. Starts from loose values that are the exact ones plus n.
template <int N>
void CheckChains(std::mt19937_64& rng, const Residue<N>& modulus) {
  const montgomery::Modulus<N> m = montgomery::MakeModulus(modulus);
  ASSERT_TRUE(montgomery::HasLooseRoom(m));
  const montgomery::ExactField<N> exact{m};
  const montgomery::LooseField<N> loose(m);
  const BigNumber n = Cell(modulus);
  constexpr int Pool = 4;
  Residue<N> e[Pool];
  Residue<N> l[Pool];
  for (int i = 0; i < Pool; ++i) {
    for (int k = 0; k < N; ++k) e[i].limb[k] = rng();
    e[i].limb[N - 1] %= modulus.limb[N - 1];  // below n
    l[i] = i % 2 == 0 ? e[i] : montgomery::AddUnreduced(e[i], modulus);
  }
  auto pick = [&rng] { return static_cast<int>(rng() % Pool); };
  for (int step = 0; step < 400; ++step) {
    const int i = pick(), j = pick(), k = pick(), to = pick();
    Residue<N> er, lr;
    switch (rng() % 4) {
      case 0:
        er = exact.Multiply(e[i], e[j]);
        lr = loose.Multiply(l[i], l[j]);
        ASSERT_TRUE(CompareBig(ReferenceMulMod(Cell(er), SmallBig(1), 64 * N, n),
                               ReferenceMulMod(Cell(e[i]), Cell(e[j]), 0, n)) == BigEqual)
            << N << " limbs, step " << step;
        break;
      case 1:
        er = exact.Square(e[i]);
        lr = loose.Square(l[i]);
        ASSERT_TRUE(CompareBig(ReferenceMulMod(Cell(er), SmallBig(1), 64 * N, n),
                               ReferenceMulMod(Cell(e[i]), Cell(e[i]), 0, n)) == BigEqual)
            << N << " limbs, step " << step;
        break;
      case 2:
        er = exact.Multiply(exact.Add(e[i], e[j]), exact.Subtract(e[k], e[j]));
        lr = loose.Multiply(loose.Add(l[i], l[j]), loose.Subtract(l[k], l[j]));
        break;
      default:
        er = exact.Square(exact.Subtract(exact.Add(e[i], e[j]), e[k]));
        lr = loose.Square(loose.Subtract(loose.Add(l[i], l[j]), l[k]));
        break;
    }
    ASSERT_TRUE(loose.Canonical(lr) == er) << N << " limbs, step " << step;
    e[to] = er;
    l[to] = lr;
  }
  for (int i = 0; i < Pool; ++i) ASSERT_TRUE(loose.Canonical(l[i]) == e[i]);
}

// The largest modulus with the room, 2^(64 (N - 1)) + 1 and random ones of every top size.
template <int N>
void CheckChainsOn(std::mt19937_64& rng) {
  Residue<N> modulus;
  for (int i = 0; i < N; ++i) modulus.limb[i] = ~uint64_t{0};
  modulus.limb[N - 1] = (uint64_t{1} << 60) - 1;
  CheckChains<N>(rng, modulus);
  for (int i = 0; i < N; ++i) modulus.limb[i] = i == 0 || i == N - 1 ? 1 : 0;
  CheckChains<N>(rng, modulus);
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < N; ++i) modulus.limb[i] = rng();
    modulus.limb[0] |= 1;
    modulus.limb[N - 1] = (modulus.limb[N - 1] >> (4 + rng() % 60)) | 1;
    CheckChains<N>(rng, modulus);
  }
}

TEST(LooseField, ChainsOfCurveOperationsGiveTheExactResidues) {
  std::mt19937_64 rng(2026);
  CheckChainsOn<2>(rng);
  CheckChainsOn<3>(rng);
  CheckChainsOn<4>(rng);
  CheckChainsOn<5>(rng);
  CheckChainsOn<6>(rng);
  CheckChainsOn<7>(rng);
  CheckChainsOn<8>(rng);
}

// WithField hands the loose field to every fixed size with the room, the exact one otherwise
// (no room, one limb, or the caller asks for exact values).
TEST(LooseField, WhichFieldAModulusGets) {
  struct Case {
    int bits;  // n = 2^bits - 3
    montgomery::Policy policy;
    bool loose;
  };
  const Case cases[] = {
      {60, montgomery::Policy::LooseWhereRoom, false},  {100, montgomery::Policy::LooseWhereRoom, true},
      {124, montgomery::Policy::LooseWhereRoom, true},  {125, montgomery::Policy::LooseWhereRoom, false},
      {200, montgomery::Policy::LooseWhereRoom, true},  {332, montgomery::Policy::LooseWhereRoom, true},
      {332, montgomery::Policy::Exact, false},          {508, montgomery::Policy::LooseWhereRoom, true},
      {510, montgomery::Policy::LooseWhereRoom, false},
  };
  for (const Case& c : cases) {
    // 2^bits - 3: odd, of `bits` bits
    BigNumber power = SmallBig(1);
    for (int i = 0; i < c.bits; ++i) {
      BigNumber twice;
      ASSERT_TRUE(AddBig(power, power, twice));
      power = twice;
    }
    BigNumber n;
    AbsDiffBig(power, SmallBig(3), n);
    const bool loose = montgomery::WithField(n, c.policy, [](const auto& f) { return f.Loose; });
    EXPECT_EQ(loose, c.loose) << c.bits << " bits";
  }
}

}  // namespace
