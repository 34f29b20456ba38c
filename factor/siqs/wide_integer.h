#pragma once
// Fixed-width natural numbers on 64-bit limbs for the sieve's own arithmetic: polynomial
// coefficients, values Q(x), and products modulo n. Room for the product of two 512-bit numbers.
#include <cstdint>

#include "bignum/big_number.h"
#include "bignum/limbs.h"
#include "bignum/modular.h"
#include "bignum/montgomery.h"

namespace siqs {

constexpr int WideLimbs = 17;

struct Wide {
  uint64_t limb[WideLimbs] = {};  // least significant first; limbs at and above `size` are 0
  int size = 0;                   // limbs in use; 0 for zero
};

// A signed value as magnitude and sign; zero is never negative.
struct SignedWide {
  Wide magnitude;
  bool negative = false;
};

inline void Normalise(Wide& w) {
  while (w.size > 0 && w.limb[w.size - 1] == 0) --w.size;
}

inline Wide WideFromU64(uint64_t value) {
  Wide w;
  w.limb[0] = value;
  w.size = value != 0 ? 1 : 0;
  return w;
}

inline bool IsZero(const Wide& w) { return w.size == 0; }

// The value of a cell, and back (the value must be below 2^512).
Wide WideFromBig(const BigNumber& n);
BigNumber BigFromWide(const Wide& w);

// -1, 0, 1 as a < b, a = b, a > b.
int CompareWide(const Wide& a, const Wide& b);
// a + b; the sum must fit. Outputs are new values, inputs are untouched.
Wide AddWide(const Wide& a, const Wide& b);
// a - b for a >= b.
Wide SubtractWide(const Wide& a, const Wide& b);
// a * b; a.size + b.size must be at most WideLimbs. Cost: a.size * b.size products.
Wide MultiplyWide(const Wide& a, const Wide& b);
Wide MultiplySmall(const Wide& a, uint64_t m);
// Signed sum.
SignedWide AddSigned(const SignedWide& a, const SignedWide& b);

// a := a / d, returns a mod d; d > 0. Cost: one 128-by-64 division per limb.
inline uint64_t DivideSmall(Wide& a, uint64_t d) {
  uint64_t rest = 0;
  for (int i = a.size - 1; i >= 0; --i) a.limb[i] = limbs::Div128(rest, a.limb[i], d, rest);
  Normalise(a);
  return rest;
}

// a := a / d when d (odd, inverse64 = d^-1 mod 2^64) divides a; false and a unchanged when not.
// Exact division by multiplication: the borrow left over is zero exactly when d divides a.
// Cost: two products per limb.
inline bool DivideIfMultiple(Wide& a, uint64_t d, uint64_t inverse64) {
  uint64_t out[WideLimbs];
  uint64_t borrow = 0;
  for (int i = 0; i < a.size; ++i) {
    const uint64_t limb = a.limb[i];
    const uint64_t t = limb - borrow;
    const uint64_t under = limb < borrow ? 1 : 0;
    const uint64_t q = t * inverse64;
    out[i] = q;
    borrow = static_cast<uint64_t>((static_cast<unsigned __int128>(q) * d) >> 64) + under;
  }
  if (borrow != 0) return false;
  for (int i = 0; i < a.size; ++i) a.limb[i] = out[i];
  Normalise(a);
  return true;
}

// d^-1 mod 2^64 for odd d.
using montgomery::InverseMod2To64;

// a mod d for d < 2^32 without changing a. Cost: two 64-by-32 steps per limb.
inline uint32_t ModSmall(const Wide& a, uint32_t d) {
  uint64_t rest = 0;
  for (int i = a.size - 1; i >= 0; --i) {
    rest = ((rest << 32) | (a.limb[i] >> 32)) % d;
    rest = ((rest << 32) | (a.limb[i] & 0xFFFFFFFFu)) % d;
  }
  return static_cast<uint32_t>(rest);
}

// Bits in use (0 for zero) and log2 as a double (for sizes, not for exact work).
int BitLength(const Wide& a);
double Log2(const Wide& a);

// Montgomery arithmetic modulo an odd n >= 3 below 2^512, on the program's modular kernel:
// residues are values below n times R = 2^(64 limbs of n).
struct WideModulus {
  Wide n;
  ModContext context;
};

void SetupModulus(WideModulus& m, const Wide& oddN);
// a * b / R mod n for a, b < n. Cost: 2 limbs^2 products.
Wide MontgomeryMultiply(const WideModulus& m, const Wide& a, const Wide& b);
// value (< n) into the form and back. Cost: one product.
Wide ToForm(const WideModulus& m, const Wide& value);
Wide FromForm(const WideModulus& m, const Wide& value);
// a mod n for any a that fits; n > 0. Cost: about a.size * n.size products.
Wide ReduceWide(const Wide& a, const Wide& n);

}  // namespace siqs
