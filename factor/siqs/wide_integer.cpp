/*
 * Carries out the sieve's multi-limb arithmetic on fixed arrays, using the limb and modular
 * kernels for the heavier steps. Results keep `size` free of leading zero limbs, which comparison
 * and the zero test rely on. For modular work SetupModulus comes first; values then enter through
 * ToForm, are combined by MontgomeryMultiply and leave through FromForm.
 */
#include "factor/siqs/wide_integer.h"

#include <cmath>

#include "bignum/limbs.h"

namespace siqs {

Wide WideFromBig(const BigNumber& n) {
  Wide w;
  const int words = n.length / 2;
  for (int i = 0; i < words && i < BigWords; ++i) {
    // Four 16-bit words fill a limb: word 5 lands in limb 1, shifted by 16.
    w.limb[i / 4] |= static_cast<uint64_t>(n.word[i]) << (16 * (i % 4));
  }
  w.size = (words + 3) / 4;
  Normalise(w);
  return w;
}

BigNumber BigFromWide(const Wide& w) {
  BigNumber n{};
  // Zero still takes one word, so its length is 2 bytes and not 0.
  int words = 1;
  for (int i = 0; i < BigWords; ++i) {
    const int l = i / 4;
    const uint16_t v = l < w.size ? static_cast<uint16_t>(w.limb[l] >> (16 * (i % 4))) : 0;
    n.word[i] = v;
    if (v != 0) words = i + 1;
  }
  n.length = static_cast<uint16_t>(2 * words);
  return n;
}

int CompareWide(const Wide& a, const Wide& b) {
  // Sizes decide only because both inputs are normalised; a leading zero limb would make a small
  // value look larger.
  if (a.size != b.size) return a.size < b.size ? -1 : 1;
  return limbs::CompareN(a.limb, b.limb, a.size);
}

Wide AddWide(const Wide& a, const Wide& b) {
  Wide r;
  const int n = a.size > b.size ? a.size : b.size;
  const uint64_t carry = limbs::AddN(r.limb, a.limb, b.limb, n);  // limbs above a size are 0
  r.size = n;
  // A carry opens a new limb: 2^64 - 1 plus 1 becomes the limbs 0, 1 with size 2.
  if (carry != 0 && n < WideLimbs) r.limb[n] = carry, r.size = n + 1;
  return r;
}

Wide SubtractWide(const Wide& a, const Wide& b) {
  Wide r;
  // Only a.size limbs are visited, enough because a >= b means b has no more limbs.
  limbs::SubN(r.limb, a.limb, b.limb, a.size);
  r.size = a.size;
  Normalise(r);
  return r;
}

Wide MultiplyWide(const Wide& a, const Wide& b) {
  Wide r;
  if (a.size == 0 || b.size == 0) return r;
  if (a.size + b.size <= WideLimbs) {
    limbs::MulN(r.limb, a.limb, a.size, b.limb, b.size);
  } else {  // beyond the precondition: the low limbs only
    uint64_t full[2 * WideLimbs];
    limbs::MulN(full, a.limb, a.size, b.limb, b.size);
    for (int i = 0; i < WideLimbs; ++i) r.limb[i] = full[i];
  }
  r.size = a.size + b.size < WideLimbs ? a.size + b.size : WideLimbs;
  // The top limb of a product may be 0: 3 * 5 starts with size 2 and ends with 1.
  Normalise(r);
  return r;
}

Wide MultiplySmall(const Wide& a, uint64_t m) {
  Wide r;
  uint64_t carry = 0;
  for (int i = 0; i < a.size; ++i) {
    // Cannot overflow: (2^64 - 1)^2 + (2^64 - 1) is still below 2^128.
    unsigned __int128 t = static_cast<unsigned __int128>(a.limb[i]) * m + carry;
    r.limb[i] = static_cast<uint64_t>(t);
    carry = static_cast<uint64_t>(t >> 64);
  }
  r.size = a.size;
  if (carry != 0 && a.size < WideLimbs) r.limb[a.size] = carry, r.size = a.size + 1;
  Normalise(r);
  return r;
}

// Unequal signs subtract the smaller magnitude from the larger, whose sign wins: 5 + (-8) gives
// magnitude 3, negative.
SignedWide AddSigned(const SignedWide& a, const SignedWide& b) {
  SignedWide r;
  if (a.negative == b.negative) {
    r.magnitude = AddWide(a.magnitude, b.magnitude);
    r.negative = a.negative;
  } else if (CompareWide(a.magnitude, b.magnitude) >= 0) {
    r.magnitude = SubtractWide(a.magnitude, b.magnitude);
    r.negative = a.negative;
  } else {
    r.magnitude = SubtractWide(b.magnitude, a.magnitude);
    r.negative = b.negative;
  }
  // -5 + 5 would otherwise leave a negative zero.
  if (IsZero(r.magnitude)) r.negative = false;
  return r;
}

int BitLength(const Wide& a) { return limbs::BitLength(a.limb, a.size); }

double Log2(const Wide& a) {
  if (a.size == 0) return 0;
  const int bits = BitLength(a);
  // The top 64 bits carry all the precision a double holds.
  const int shift = bits > 64 ? bits - 64 : 0;
  uint64_t top = 0;
  // Gathers the window from the highest set bit down: a 100-bit value has shift 36, so bits 36 to
  // 99 are taken and 36 is added back to the logarithm.
  for (int b = 0; b < 64 && shift + b < bits; ++b) {
    const int bit = shift + b;
    top |= ((a.limb[bit / 64] >> (bit % 64)) & 1u) << b;
  }
  return std::log2(static_cast<double>(top)) + shift;
}

void SetupModulus(WideModulus& m, const Wide& oddN) {
  m.n = oddN;
  ModSetup(m.context, BigFromWide(oddN));
}

namespace {

ModResidue ResidueOf(const WideModulus& m, const Wide& a) {
  ModResidue r{};
  // Limbs beyond the modulus's count are dropped silently, so callers must reduce larger values
  // first.
  for (int i = 0; i < m.context.limbs; ++i) r.limb[i] = a.limb[i];
  return r;
}

Wide WideOf(const WideModulus& m, const ModResidue& r) {
  Wide w;
  for (int i = 0; i < m.context.limbs; ++i) w.limb[i] = r.limb[i];
  w.size = m.context.limbs;
  Normalise(w);
  return w;
}

}  // namespace

Wide MontgomeryMultiply(const WideModulus& m, const Wide& a, const Wide& b) {
  ModResidue product;
  ModMultiply(m.context, ResidueOf(m, a), ResidueOf(m, b), product);
  return WideOf(m, product);
}

Wide ToForm(const WideModulus& m, const Wide& value) {
  ModResidue form;
  // value * R^2 / R = value * R, which is the form.
  ModMultiply(m.context, ResidueOf(m, value), m.context.rSquared, form);
  return WideOf(m, form);
}

Wide FromForm(const WideModulus& m, const Wide& value) {
  ModResidue plain;
  // Multiplying by a plain 1 leaves only the division by R, which undoes the form.
  ModMultiply(m.context, ResidueOf(m, value), ModResidue{{1}}, plain);
  return WideOf(m, plain);
}

Wide ReduceWide(const Wide& a, const Wide& n) {
  // Fewer limbs than n already means below n; equal sizes still go through the division.
  if (a.size < n.size) return a;
  Wide r;
  limbs::DivModN(a.limb, a.size, n.limb, n.size, nullptr, r.limb);
  r.size = n.size;
  Normalise(r);
  return r;
}

}  // namespace siqs
