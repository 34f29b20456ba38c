#pragma once
// ECM stage one: a curve from Suyama's parametrisation and the ladder by the product of the
// prime powers up to B1.
#include <cstdint>
#include <vector>

#include "factor/ecm/curve.h"
#include "factor/ecm/outcome.h"

namespace ecm {

// Suyama's curve for sigma (not 0, +-1, +-3, +-5, +-5/3 mod n): u = sigma^2 - 5, v = 4 sigma,
// x0 = u^3 / v^3, (A + 2) / 4 = (v - u)^3 (3u + v) / (16 u^3 v), with one inversion for both.
// Its group order is divisible by 12. Factor: `factor` holds the gcd a failed inversion found;
// curve.m is set only when the curve exists.
template <typename F, int N = F::Limbs>
Outcome SuyamaCurve(const F& f, const Residue<N>& rCubed, uint64_t sigma, Curve<F>& curve, Residue<N>& x0,
                    Residue<N>& factor) {
  const Modulus<N>& m = f.m;
  Residue<N> plain{};
  plain.limb[0] = sigma;
  const Residue<N> s = montgomery::ToForm(m, plain);
  plain.limb[0] = 5;
  const Residue<N> five = montgomery::ToForm(m, plain);
  const Residue<N> u = montgomery::Subtract(m, montgomery::Square(m, s), five);
  const Residue<N> twoS = montgomery::Add(m, s, s);
  const Residue<N> v = montgomery::Add(m, twoS, twoS);
  const Residue<N> u3 = montgomery::Multiply(m, montgomery::Square(m, u), u);
  const Residue<N> v3 = montgomery::Multiply(m, montgomery::Square(m, v), v);
  Residue<N> sixteenU3V = montgomery::Multiply(m, u3, v);
  for (int i = 0; i < 4; ++i) sixteenU3V = montgomery::Add(m, sixteenU3V, sixteenU3V);
  Residue<N> inverse;  // of 16 u^3 v^4
  if (!Invert(f, rCubed, montgomery::Multiply(m, sixteenU3V, v3), inverse)) {
    factor = inverse;
    return IsProperDivisor(m, factor) ? Outcome::Factor : Outcome::Nothing;
  }
  const Residue<N> vMinusU = montgomery::Subtract(m, v, u);
  const Residue<N> threeUPlusV = montgomery::Add(m, montgomery::Add(m, u, u), montgomery::Add(m, u, v));
  const Residue<N> numerator =
      montgomery::Multiply(m, montgomery::Multiply(m, montgomery::Square(m, vMinusU), vMinusU), threeUPlusV);
  const Residue<N> exactInverse = f.Canonical(inverse);
  curve.f = &f;
  curve.a24 = montgomery::Multiply(m, montgomery::Multiply(m, numerator, v3), exactInverse);
  x0 = montgomery::Multiply(m, montgomery::Multiply(m, sixteenU3V, u3), exactInverse);
  return Outcome::Nothing;
}

// q := [k] (x0 : 1) for k = multiplier (bitCount bits), its coordinates below n; Factor when
// Z(q) shares a factor with n.
template <typename F, typename Stop, int N = F::Limbs>
Outcome StageOne(const Curve<F>& curve, const Residue<N>& x0, const std::vector<uint64_t>& multiplier,
                 int64_t bitCount, Point<N>& q, Residue<N>& factor, Stop&& stop) {
  const F& f = *curve.f;
  Point<N> next;
  if (!Ladder(curve, x0, multiplier.data(), bitCount, q, next, stop)) return Outcome::Stopped;
  q.x = f.Canonical(q.x);
  q.z = f.Canonical(q.z);
  factor = GcdWithModulus(f.m, q.z);
  return IsProperDivisor(f.m, factor) ? Outcome::Factor : Outcome::Nothing;
}

}  // namespace ecm
