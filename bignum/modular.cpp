// The dispatching layer over the fixed-size Montgomery kernels: one switch on the limb count
// per call, outside the kernel's loops.
#include "bignum/modular.h"

#include <cstring>
#include <utility>

#include "bignum/field.h"
#include "bignum/limbs.h"
#include "bignum/montgomery.h"

using limbs::u64;

namespace {

// f.template operator()<N>() with N the context's limb count, a compile-time constant inside.
template <typename F>
[[gnu::always_inline]] inline void WithLimbs(const ModContext& c, F&& f) {
  montgomery::WithLimbCount<true>(c.limbs, std::forward<F>(f));
}

// Writes only the low c.limbs limbs of out; callers zero the rest themselves or through
// ClearAbove.
void Multiply(const ModContext& c, const u64* a, const u64* b, u64* out) {
  WithLimbs(c, [&]<int N>() { montgomery::MultiplyLimbs<N>(a, b, c.modulus, c.inverse, out); });
}

void Square(const ModContext& c, const u64* a, u64* out) {
  WithLimbs(c, [&]<int N>() { montgomery::SquareLimbs<N>(a, c.modulus, c.inverse, out); });
}

// r := 2^(64 * shiftLimbs) mod n.
void PowerOfRadixMod(const ModContext& c, int shiftLimbs, u64* r) {
  // The largest shift is 2 * 8 = 16 limbs, so the single 1 lands at most in the last of the 17
  // limbs.
  u64 u[limbs::WideLimbs] = {};
  u[shiftLimbs] = 1;
  limbs::DivModN(u, shiftLimbs + 1, c.modulus, c.limbs, nullptr, r);
}

}  // namespace

void ModSetup(ModContext& context, const BigNumber& oddModulus) {
  // DivModN fills only context.limbs limbs of one and rSquared; this leaves those above at 0.
  std::memset(&context, 0, sizeof context);
  int n = limbs::Load(oddModulus, context.modulus);
  context.limbs = n < 1 ? 1 : n;
  if (n == 0) context.modulus[0] = 1;  // a broken precondition must not divide by zero
  // The modulus and limb count must be final here, as the inverse and both powers of R are
  // computed from them.
  context.inverse = 0 - montgomery::InverseMod2To64(context.modulus[0]);
  PowerOfRadixMod(context, context.limbs, context.one.limb);
  PowerOfRadixMod(context, 2 * context.limbs, context.rSquared.limb);
}

// Multiplying by R^2 and dividing by R in the Montgomery product leaves value * R mod n.
void ModToForm(const ModContext& context, const BigNumber& value, ModResidue& out) {
  u64 v[limbs::CellLimbs];
  int vn = limbs::Load(value, v);
  u64 reduced[MaxLimbs] = {};
  // DivModN needs a dividend at least as long as the divisor. A shorter or smaller value is
  // already reduced and is just copied.
  if (vn > context.limbs || (vn == context.limbs && limbs::CompareN(v, context.modulus, vn) >= 0)) {
    limbs::DivModN(v, vn, context.modulus, context.limbs, nullptr, reduced);
  } else {
    for (int i = 0; i < vn; ++i) reduced[i] = v[i];
  }
  ModResidue result = {};
  Multiply(context, reduced, context.rSquared.limb, result.limb);
  out = result;
}

// A product with the plain number 1 removes the factor R: (x R) * 1 / R = x.
void ModFromForm(const ModContext& context, const ModResidue& value, BigNumber& out) {
  u64 one[MaxLimbs] = {1};
  u64 r[MaxLimbs] = {};
  Multiply(context, value.limb, one, r);
  limbs::Store(r, MaxLimbs, out);
}

// Keeps the residue's limbs above the modulus's 0, as the type promises.
inline void ClearAbove(const ModContext& context, ModResidue& r) {
  for (int i = context.limbs; i < MaxLimbs; ++i) r.limb[i] = 0;
}

// The form survives the product: (x R)(y R) / R = (x y) R.
void ModMultiply(const ModContext& context, const ModResidue& a, const ModResidue& b, ModResidue& out) {
  Multiply(context, a.limb, b.limb, out.limb);
  ClearAbove(context, out);
}

void ModSquare(const ModContext& context, const ModResidue& a, ModResidue& out) {
  Square(context, a.limb, out.limb);
  ClearAbove(context, out);
}

// Sums need no correction for R, since x R + y R = (x + y) R.
void ModAdd(const ModContext& context, const ModResidue& a, const ModResidue& b, ModResidue& out) {
  WithLimbs(context, [&]<int N>() { montgomery::AddLimbs<N>(a.limb, b.limb, context.modulus, out.limb); });
  ClearAbove(context, out);
}

void ModSubtract(const ModContext& context, const ModResidue& a, const ModResidue& b, ModResidue& out) {
  WithLimbs(context,
            [&]<int N>() { montgomery::SubtractLimbs<N>(a.limb, b.limb, context.modulus, out.limb); });
  ClearAbove(context, out);
}

bool ModEqual(const ModContext& context, const ModResidue& a, const ModResidue& b) {
  return limbs::CompareN(a.limb, b.limb, context.limbs) == 0;
}

void ModPow(const ModContext& context, const ModResidue& base, const BigNumber& exponent, ModResidue& out) {
  u64 e[limbs::CellLimbs];
  int bits = limbs::BitLength(e, limbs::Load(exponent, e));
  // Without this return, exponent 0 would have no windows and the top digit would be read at index
  // -1.
  if (bits == 0) {
    out = context.one;
    return;
  }
  // Fixed 4-bit windows from the top: table[i] = base^i.
  ModResidue table[16] = {};
  table[0] = context.one;
  table[1] = base;
  for (int i = 2; i < 16; ++i) Multiply(context, table[i - 1].limb, base.limb, table[i].limb);
  // Exponent 100 has 7 bits, so 2 windows with digits 6 and 4: r starts as base^6, four squarings
  // give base^96, and table[4] makes it base^100.
  int windows = (bits + 3) / 4;
  // 64 is a multiple of 4, so a digit never straddles two limbs.
  auto digit = [&](int w) { return static_cast<int>((e[(4 * w) / 64] >> ((4 * w) % 64)) & 15); };
  ModResidue r = table[digit(windows - 1)];
  for (int w = windows - 2; w >= 0; --w) {
    for (int i = 0; i < 4; ++i) Square(context, r.limb, r.limb);
    int d = digit(w);
    // A zero digit would multiply by one, so the product is skipped.
    if (d != 0) Multiply(context, r.limb, table[d].limb, r.limb);
  }
  out = r;
}
