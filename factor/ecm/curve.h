#pragma once
// x-only arithmetic on a Montgomery curve B y^2 = x^3 + A x^2 + x modulo n, in projective
// coordinates (X : Z) and Montgomery form (Montgomery 1987, section 10.3): doubling, the
// differential addition, the ladder, and normalisation to Z = 1 by one inversion for many points.
#include <cstdint>
#include <vector>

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

// The curve's constant (A + 2) / 4, in form, with its modulus.
template <int N>
struct Curve {
  const Modulus<N>* m;
  Residue<N> a24;
};

// [2]P. Cost: 2 squares, 3 products.
template <int N>
MONTGOMERY_INLINE Point<N> Double(const Curve<N>& c, const Point<N>& p) {
  const Modulus<N>& m = *c.m;
  const Residue<N> sum = montgomery::Square(m, montgomery::Add(m, p.x, p.z));
  const Residue<N> difference = montgomery::Square(m, montgomery::Subtract(m, p.x, p.z));
  const Residue<N> cross = montgomery::Subtract(m, sum, difference);  // 4 X Z
  Point<N> r;
  r.x = montgomery::Multiply(m, sum, difference);
  r.z = montgomery::Multiply(m, cross, montgomery::Add(m, difference, montgomery::Multiply(m, c.a24, cross)));
  return r;
}

// P + Q from P - Q = (diffX : 1). Cost: 2 squares, 3 products.
template <int N>
MONTGOMERY_INLINE Point<N> AddToNormal(const Modulus<N>& m, const Point<N>& p, const Point<N>& q,
                                       const Residue<N>& diffX) {
  const Residue<N> u =
      montgomery::Multiply(m, montgomery::Subtract(m, p.x, p.z), montgomery::Add(m, q.x, q.z));
  const Residue<N> w =
      montgomery::Multiply(m, montgomery::Add(m, p.x, p.z), montgomery::Subtract(m, q.x, q.z));
  Point<N> r;
  r.x = montgomery::Square(m, montgomery::Add(m, u, w));
  r.z = montgomery::Multiply(m, diffX, montgomery::Square(m, montgomery::Subtract(m, u, w)));
  return r;
}

// P + Q from any P - Q. Cost: 2 squares, 4 products.
template <int N>
MONTGOMERY_INLINE Point<N> Add(const Modulus<N>& m, const Point<N>& p, const Point<N>& q,
                               const Point<N>& diff) {
  const Residue<N> u =
      montgomery::Multiply(m, montgomery::Subtract(m, p.x, p.z), montgomery::Add(m, q.x, q.z));
  const Residue<N> w =
      montgomery::Multiply(m, montgomery::Add(m, p.x, p.z), montgomery::Subtract(m, q.x, q.z));
  Point<N> r;
  r.x = montgomery::Multiply(m, diff.z, montgomery::Square(m, montgomery::Add(m, u, w)));
  r.z = montgomery::Multiply(m, diff.x, montgomery::Square(m, montgomery::Subtract(m, u, w)));
  return r;
}

// [k]P and [k + 1]P for P = (x : 1) and k >= 1 given as bits[0 .. bitCount - 1] (least
// significant limb first, the top bit set). `stop` is asked every 256 bits; true leaves the
// ladder early (the results are then meaningless). Cost: 4 squares and 6 products per bit.
template <int N, typename Stop>
bool Ladder(const Curve<N>& c, const Residue<N>& x, const uint64_t* bits, int64_t bitCount, Point<N>& low,
            Point<N>& high, Stop&& stop) {
  const Modulus<N>& m = *c.m;
  low = Point<N>{x, m.one};
  high = Double(c, low);
  for (int64_t b = bitCount - 2; b >= 0; --b) {
    if ((b & 255) == 0 && stop()) return false;
    if ((bits[b / 64] >> (b % 64)) & 1) {
      low = AddToNormal(m, high, low, x);
      high = Double(c, high);
    } else {
      high = AddToNormal(m, high, low, x);
      low = Double(c, low);
    }
  }
  return true;
}

// The ladder on loose values (two and three limbs, n < R / 16): every coordinate stays below
// 2n, sums below 4n, and a product of two values below 4n is again below 2n, so no step takes
// a final subtraction. Each coordinate is the residue of the exact ladder's; the caller
// tightens the results. The same contract as Ladder.
template <int N>
MONTGOMERY_INLINE Point<N> DoubleLoose(const Curve<N>& c, const Residue<N>& twoN, const Point<N>& p) {
  const Modulus<N>& m = *c.m;
  const Residue<N> sum = montgomery::SquareLoose(m, montgomery::AddUnreduced(p.x, p.z));
  const Residue<N> difference = montgomery::SquareLoose(m, montgomery::SubtractLoose(p.x, p.z, twoN));
  const Residue<N> cross = montgomery::SubtractLoose(sum, difference, twoN);  // 4 X Z
  Point<N> r;
  r.x = montgomery::MultiplyLoose(m, sum, difference);
  r.z = montgomery::MultiplyLoose(
      m, cross, montgomery::AddUnreduced(difference, montgomery::MultiplyLoose(m, c.a24, cross)));
  return r;
}
template <int N>
MONTGOMERY_INLINE Point<N> AddToNormalLoose(const Modulus<N>& m, const Residue<N>& twoN, const Point<N>& p,
                                            const Point<N>& q, const Residue<N>& diffX) {
  const Residue<N> u = montgomery::MultiplyLoose(m, montgomery::SubtractLoose(p.x, p.z, twoN),
                                                 montgomery::AddUnreduced(q.x, q.z));
  const Residue<N> w = montgomery::MultiplyLoose(m, montgomery::AddUnreduced(p.x, p.z),
                                                 montgomery::SubtractLoose(q.x, q.z, twoN));
  Point<N> r;
  r.x = montgomery::SquareLoose(m, montgomery::AddUnreduced(u, w));
  r.z =
      montgomery::MultiplyLoose(m, diffX, montgomery::SquareLoose(m, montgomery::SubtractLoose(u, w, twoN)));
  return r;
}
template <int N, typename Stop>
bool LadderLoose(const Curve<N>& c, const Residue<N>& x, const uint64_t* bits, int64_t bitCount,
                 Point<N>& low, Point<N>& high, Stop&& stop) {
  const Modulus<N>& m = *c.m;
  const Residue<N> twoN = montgomery::AddUnreduced(m.n, m.n);
  low = Point<N>{x, m.one};
  high = DoubleLoose(c, twoN, low);
  for (int64_t b = bitCount - 2; b >= 0; --b) {
    if ((b & 255) == 0 && stop()) return false;
    if ((bits[b / 64] >> (b % 64)) & 1) {
      low = AddToNormalLoose(m, twoN, high, low, x);
      high = DoubleLoose(c, twoN, high);
    } else {
      high = AddToNormalLoose(m, twoN, high, low, x);
      low = DoubleLoose(c, twoN, low);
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
template <int N>
bool Invert(const Modulus<N>& m, const Residue<N>& rCubed, const Residue<N>& a, Residue<N>& inverse) {
  Residue<N> plain;
  if (!modinverse::InverseModOdd<N>(a.limb, m.n.limb, plain.limb)) {
    inverse = plain;
    return false;
  }
  inverse = montgomery::Multiply(m, plain, rCubed);
  return true;
}

// xs[i] := X_i / Z_i (in form) for all points, by one inversion (Montgomery's trick): 3 products
// a point. False when some Z_i is not a unit: `gcd` is then gcd(Z_0 ... Z_k-1, n), plain.
template <int N>
bool Normalise(const Modulus<N>& m, const Residue<N>& rCubed, const Point<N>* points, int count,
               Residue<N>* xs, std::vector<Residue<N>>& scratch, Residue<N>& gcd) {
  scratch.resize(static_cast<size_t>(count));
  Residue<N> running = m.one;
  for (int i = 0; i < count; ++i) {
    scratch[i] = running;  // Z_0 .. Z_i-1
    running = montgomery::Multiply(m, running, points[i].z);
  }
  Residue<N> inverse;
  if (!Invert(m, rCubed, running, inverse)) {
    gcd = inverse;
    return false;
  }
  for (int i = count - 1; i >= 0; --i) {  // inverse = (Z_0 .. Z_i)^-1 here
    const Residue<N> zInverse = montgomery::Multiply(m, inverse, scratch[i]);
    inverse = montgomery::Multiply(m, inverse, points[i].z);
    xs[i] = montgomery::Multiply(m, points[i].x, zInverse);
  }
  return true;
}

}  // namespace ecm
