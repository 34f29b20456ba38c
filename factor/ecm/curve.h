#pragma once
// x-only arithmetic on a Montgomery curve B y^2 = x^3 + A x^2 + x modulo n, in projective
// coordinates (X : Z) and Montgomery form (Montgomery 1987, section 10.3): doubling, the
// differential addition, the ladder, and normalisation to Z = 1 by one inversion for many points.
// Written once over a field of bignum/field.h: on the loose field every coordinate is a product
// (below 2n) and every operand a sum of two of them or a difference (below 4n), so no step takes
// a final subtraction; each coordinate stands for the residue of the exact field's.
#include <cstdint>
#include <vector>

#include "bignum/field.h"
#include "bignum/modular_inverse.h"
#include "bignum/montgomery.h"

namespace ecm {

using montgomery::Modulus;
using montgomery::Residue;

template <int N>
struct Point {
  Residue<N> x;
  Residue<N> z;
};

// The curve's constant (A + 2) / 4, in form, with its field.
template <typename F>
struct Curve {
  const F* f;
  Residue<F::Limbs> a24;
};

// [2]P. Cost: 2 squares, 3 products.
template <typename F, int N = F::Limbs>
MONTGOMERY_INLINE Point<N> Double(const Curve<F>& c, const Point<N>& p) {
  const F& f = *c.f;
  const Residue<N> sum = f.Square(f.Add(p.x, p.z));
  const Residue<N> difference = f.Square(f.Subtract(p.x, p.z));
  const Residue<N> cross = f.Subtract(sum, difference);  // 4 X Z
  Point<N> r;
  r.x = f.Multiply(sum, difference);
  r.z = f.Multiply(cross, f.Add(difference, f.Multiply(c.a24, cross)));
  return r;
}

// The two cross products of an addition: (X_p - Z_p)(X_q + Z_q) and (X_p + Z_p)(X_q - Z_q).
template <typename F, int N = F::Limbs>
MONTGOMERY_INLINE void CrossProducts(const F& f, const Point<N>& p, const Point<N>& q, Residue<N>& u,
                                     Residue<N>& w) {
  u = f.Multiply(f.Subtract(p.x, p.z), f.Add(q.x, q.z));
  w = f.Multiply(f.Add(p.x, p.z), f.Subtract(q.x, q.z));
}

// P + Q from P - Q = (diffX : 1). Cost: 2 squares, 3 products.
template <typename F, int N = F::Limbs>
MONTGOMERY_INLINE Point<N> AddToNormal(const F& f, const Point<N>& p, const Point<N>& q,
                                       const Residue<N>& diffX) {
  Residue<N> u, w;
  CrossProducts(f, p, q, u, w);
  Point<N> r;
  r.x = f.Square(f.Add(u, w));
  r.z = f.Multiply(diffX, f.Square(f.Subtract(u, w)));
  return r;
}

// P + Q from any P - Q. Cost: 2 squares, 4 products.
template <typename F, int N = F::Limbs>
MONTGOMERY_INLINE Point<N> Add(const F& f, const Point<N>& p, const Point<N>& q, const Point<N>& diff) {
  Residue<N> u, w;
  CrossProducts(f, p, q, u, w);
  Point<N> r;
  r.x = f.Multiply(diff.z, f.Square(f.Add(u, w)));
  r.z = f.Multiply(diff.x, f.Square(f.Subtract(u, w)));
  return r;
}

// [k]P and [k + 1]P for P = (x : 1) and k >= 1 given as bits[0 .. bitCount - 1] (least
// significant limb first, the top bit set). `stop` is asked every 256 bits; true leaves the
// ladder early (the results are then meaningless). Cost: 4 squares and 6 products per bit.
// Out of line: inlined into a curve's whole run it shared one large frame with stage two's
// tables, and on the loose field its steps were a sixth slower there than on their own.
template <typename F, typename Stop, int N = F::Limbs>
[[gnu::noinline]] bool Ladder(const Curve<F>& c, const Residue<N>& x, const uint64_t* bits, int64_t bitCount,
                              Point<N>& low, Point<N>& high, Stop&& stop) {
  const F& f = *c.f;
  low = Point<N>{x, f.One()};
  high = Double(c, low);
  for (int64_t b = bitCount - 2; b >= 0; --b) {
    if ((b & 255) == 0 && stop()) return false;
    if ((bits[b / 64] >> (b % 64)) & 1) {
      low = AddToNormal(f, high, low, x);
      high = Double(c, high);
    } else {
      high = AddToNormal(f, high, low, x);
      low = Double(c, low);
    }
  }
  return true;
}

// R^3 mod n: a plain inverse of a residue times it is the residue of the inverse.
template <int N>
Residue<N> RCubed(const Modulus<N>& m) {
  return montgomery::Multiply(m, m.rSquared, m.rSquared);
}

// inverse := a^-1 (in form) for a in form. False when a is not a unit: `inverse` is then
// gcd(a, n) as a plain number. Cost: one binary extended gcd and one product.
template <typename F, int N = F::Limbs>
bool Invert(const F& f, const Residue<N>& rCubed, const Residue<N>& a, Residue<N>& inverse) {
  Residue<N> plain;
  const Residue<N> canonical = f.Canonical(a);
  if (!modinverse::InverseModOdd<N>(canonical.limb, f.m.n.limb, plain.limb)) {
    inverse = plain;
    return false;
  }
  inverse = f.Multiply(plain, rCubed);
  return true;
}

// xs[i] := X_i / Z_i (in form) for all points, by one inversion (Montgomery's trick): 3 products
// a point. False when some Z_i is not a unit: `gcd` is then gcd(Z_0 ... Z_k-1, n), plain.
template <typename F, int N = F::Limbs>
bool Normalise(const F& f, const Residue<N>& rCubed, const Point<N>* points, int count, Residue<N>* xs,
               std::vector<Residue<N>>& scratch, Residue<N>& gcd) {
  scratch.resize(static_cast<size_t>(count));
  Residue<N> running = f.One();
  for (int i = 0; i < count; ++i) {
    scratch[i] = running;  // Z_0 .. Z_i-1
    running = f.Multiply(running, points[i].z);
  }
  Residue<N> inverse;
  if (!Invert(f, rCubed, running, inverse)) {
    gcd = inverse;
    return false;
  }
  for (int i = count - 1; i >= 0; --i) {  // inverse = (Z_0 .. Z_i)^-1 here
    const Residue<N> zInverse = f.Multiply(inverse, scratch[i]);
    inverse = f.Multiply(inverse, points[i].z);
    xs[i] = f.Multiply(points[i].x, zInverse);
  }
  return true;
}

}  // namespace ecm
