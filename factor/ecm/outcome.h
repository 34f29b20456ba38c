#pragma once
// What one stage of P-1 or ECM gives, and the gcd of a residue with the modulus.
#include "bignum/big_number.h"
#include "bignum/limbs.h"
#include "bignum/montgomery.h"

namespace ecm {

enum class Outcome {
  Factor,   // a factor 1 < f < n
  Nothing,  // no factor (or only n itself)
  Stopped,  // asked to stop
};

// gcd(a, n) as a plain number; a may be in form (R is a unit). Cost: one binary gcd.
template <int N>
montgomery::Residue<N> GcdWithModulus(const montgomery::Modulus<N>& m, const montgomery::Residue<N>& a) {
  BigNumber x;
  BigNumber n;
  limbs::Store(a.limb, N, x);
  limbs::Store(m.n.limb, N, n);
  BigNumber g;
  GcdBig(x, n, g);
  uint64_t all[limbs::MaxCellLimbs];
  limbs::LoadAll(g, all, limbs::LimbCount(n) > N ? limbs::LimbCount(n) : N);
  montgomery::Residue<N> r;
  for (int i = 0; i < N; ++i) r.limb[i] = all[i];
  return r;
}

// True when g (a divisor of n) is neither 1 nor n.
template <int N>
bool IsProperDivisor(const montgomery::Modulus<N>& m, const montgomery::Residue<N>& g) {
  montgomery::Residue<N> one{};
  one.limb[0] = 1;
  return !(g == one) && !(g == m.n);
}

}  // namespace ecm
