// Montgomery arithmetic: the multiplication is one product-scanning loop unrolled per limb count (the
// count is chosen by one switch per call, outside the loop); one limb has its own REDC.
#include "bignum/modular.h"

#include <cstring>

#include "bignum/limbs.h"

using limbs::u128;
using limbs::u64;

namespace {

// Three-limb column accumulator of the product scanning.
struct Column {
  u64 low = 0;
  u64 middle = 0;
  u64 high = 0;
};

inline void MultiplyAdd(Column& c, u64 x, u64 y) {
  u128 p = static_cast<u128>(x) * y;
  u128 s = ((static_cast<u128>(c.middle) << 64) | c.low) + p;
  c.high += s < p;
  c.low = static_cast<u64>(s);
  c.middle = static_cast<u64>(s >> 64);
}

// out := t - n when t >= n, else t; t has N + 1 limbs and is below 2n. Chosen without a branch.
template <int N>
inline void SubtractOnceBelow(const u64* t, const u64* n, u64* out) {
  u64 d[N];
  u64 borrow = 0;
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j) {
    u128 x = static_cast<u128>(t[j]) - n[j] - borrow;
    d[j] = static_cast<u64>(x);
    borrow = static_cast<u64>(x >> 64) & 1;
  }
  u64 keep = 0 - static_cast<u64>(borrow > t[N]);  // all ones when t < n
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j) out[j] = (t[j] & keep) | (d[j] & ~keep);
}

// out := a * b / R mod n for N limbs; a, b < n; out may be a or b. Product scanning: column
// by column, a * b and the reduction multiples m * n are summed together, so one short carry
// chain serves both (Montgomery's "FIPS" order). Cost: 2 * N^2 products.
template <int N>
inline void MontMul(const u64* a, const u64* b, const u64* n, u64 inverse, u64* out) {
  u64 m[N];
  u64 t[N + 1];
  Column c;
#pragma GCC unroll 8
  for (int i = 0; i < N; ++i) {
#pragma GCC unroll 8
    for (int j = 0; j < i; ++j) {
      MultiplyAdd(c, a[j], b[i - j]);
      MultiplyAdd(c, m[j], n[i - j]);
    }
    MultiplyAdd(c, a[i], b[0]);
    m[i] = c.low * inverse;  // makes the column's low limb 0
    MultiplyAdd(c, m[i], n[0]);
    c = Column{c.middle, c.high, 0};
  }
#pragma GCC unroll 8
  for (int i = N; i < 2 * N - 1; ++i) {
#pragma GCC unroll 8
    for (int j = i - N + 1; j < N; ++j) {
      MultiplyAdd(c, a[j], b[i - j]);
      MultiplyAdd(c, m[j], n[i - j]);
    }
    t[i - N] = c.low;
    c = Column{c.middle, c.high, 0};
  }
  t[N - 1] = c.low;
  t[N] = c.middle;
  SubtractOnceBelow<N>(t, n, out);
}

// out := a * a / R mod n for N limbs: as MontMul, but each cross product a[j] * a[i - j] is
// formed once and doubled. Cost: N (N + 1) / 2 + N^2 products.
template <int N>
inline void MontSqr(const u64* a, const u64* n, u64 inverse, u64* out) {
  u64 m[N];
  u64 t[N + 1];
  Column c;
#pragma GCC unroll 16
  for (int i = 0; i < 2 * N - 1; ++i) {
    int lo = i < N ? 0 : i - N + 1;
    Column cross;
    for (int j = lo; 2 * j < i; ++j) MultiplyAdd(cross, a[j], a[i - j]);
    // c += 2 * cross
    u128 twice = ((static_cast<u128>(cross.middle) << 64) | cross.low) << 1;
    u64 twiceHigh = (cross.high << 1) | (cross.middle >> 63);
    u128 sum = ((static_cast<u128>(c.middle) << 64) | c.low) + twice;
    c.high += twiceHigh + (sum < twice);
    c.low = static_cast<u64>(sum);
    c.middle = static_cast<u64>(sum >> 64);
    if (i % 2 == 0) MultiplyAdd(c, a[i / 2], a[i / 2]);
    const int mEnd = i < N ? i : N;
#pragma GCC unroll 8
    for (int j = lo; j < mEnd; ++j) MultiplyAdd(c, m[j], n[i - j]);
    if (i < N) {
      m[i] = c.low * inverse;
      MultiplyAdd(c, m[i], n[0]);
    } else {
      t[i - N] = c.low;
    }
    c = Column{c.middle, c.high, 0};
  }
  t[N - 1] = c.low;
  t[N] = c.middle;
  SubtractOnceBelow<N>(t, n, out);
}

// One limb: t = (a*b - m*n) / 2^64 with m = a*b * n^-1 mod 2^64; the low halves cancel.
inline u64 MontMul1(u64 a, u64 b, u64 n, u64 inverse) {
  u128 p = static_cast<u128>(a) * b;
  u64 m = static_cast<u64>(p) * (0 - inverse);
  u64 mnHigh = static_cast<u64>((static_cast<u128>(m) * n) >> 64);
  u64 pHigh = static_cast<u64>(p >> 64);
  u64 t = pHigh - mnHigh;
  return pHigh < mnHigh ? t + n : t;
}

void Multiply(const ModContext& c, const u64* a, const u64* b, u64* out) {
  switch (c.limbs) {
    case 1: out[0] = MontMul1(a[0], b[0], c.modulus[0], c.inverse); break;
    case 2: MontMul<2>(a, b, c.modulus, c.inverse, out); break;
    case 3: MontMul<3>(a, b, c.modulus, c.inverse, out); break;
    case 4: MontMul<4>(a, b, c.modulus, c.inverse, out); break;
    case 5: MontMul<5>(a, b, c.modulus, c.inverse, out); break;
    case 6: MontMul<6>(a, b, c.modulus, c.inverse, out); break;
    case 7: MontMul<7>(a, b, c.modulus, c.inverse, out); break;
    default: MontMul<8>(a, b, c.modulus, c.inverse, out); break;
  }
}

void Square(const ModContext& c, const u64* a, u64* out) {
  switch (c.limbs) {
    case 1: out[0] = MontMul1(a[0], a[0], c.modulus[0], c.inverse); break;
    // Up to four limbs the doubling of the cross products costs what it saves.
    case 2: MontMul<2>(a, a, c.modulus, c.inverse, out); break;
    case 3: MontMul<3>(a, a, c.modulus, c.inverse, out); break;
    case 4: MontMul<4>(a, a, c.modulus, c.inverse, out); break;
    case 5: MontSqr<5>(a, c.modulus, c.inverse, out); break;
    case 6: MontSqr<6>(a, c.modulus, c.inverse, out); break;
    case 7: MontSqr<7>(a, c.modulus, c.inverse, out); break;
    default: MontSqr<8>(a, c.modulus, c.inverse, out); break;
  }
}

// r := 2^(64 * shiftLimbs) mod n.
void PowerOfRadixMod(const ModContext& c, int shiftLimbs, u64* r) {
  u64 u[limbs::WideLimbs] = {};
  u[shiftLimbs] = 1;
  limbs::DivModN(u, shiftLimbs + 1, c.modulus, c.limbs, nullptr, r);
}

}  // namespace

void ModSetup(ModContext& context, const BigNumber& oddModulus) {
  std::memset(&context, 0, sizeof context);
  int n = limbs::Load(oddModulus, context.modulus);
  context.limbs = n < 1 ? 1 : n;
  if (n == 0) context.modulus[0] = 1;  // a broken precondition must not divide by zero
  // Newton's iteration doubles the correct low bits of the inverse: 3 (x = n0) -> 96.
  u64 n0 = context.modulus[0];
  u64 x = n0;
  for (int i = 0; i < 5; ++i) x *= 2 - n0 * x;
  context.inverse = 0 - x;
  PowerOfRadixMod(context, context.limbs, context.one.limb);
  PowerOfRadixMod(context, 2 * context.limbs, context.rSquared.limb);
}

void ModToForm(const ModContext& context, const BigNumber& value, ModResidue& out) {
  u64 v[limbs::CellLimbs];
  int vn = limbs::Load(value, v);
  u64 reduced[MaxLimbs] = {};
  if (vn > context.limbs ||
      (vn == context.limbs && limbs::CompareN(v, context.modulus, vn) >= 0)) {
    limbs::DivModN(v, vn, context.modulus, context.limbs, nullptr, reduced);
  } else {
    for (int i = 0; i < vn; ++i) reduced[i] = v[i];
  }
  ModResidue result = {};
  Multiply(context, reduced, context.rSquared.limb, result.limb);
  out = result;
}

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

void ModMultiply(const ModContext& context, const ModResidue& a, const ModResidue& b, ModResidue& out) {
  Multiply(context, a.limb, b.limb, out.limb);
  ClearAbove(context, out);
}

void ModSquare(const ModContext& context, const ModResidue& a, ModResidue& out) {
  Square(context, a.limb, out.limb);
  ClearAbove(context, out);
}

void ModAdd(const ModContext& context, const ModResidue& a, const ModResidue& b, ModResidue& out) {
  int n = context.limbs;
  u64 s[MaxLimbs];
  u64 carry = limbs::AddN(s, a.limb, b.limb, n);
  if (carry != 0 || limbs::CompareN(s, context.modulus, n) >= 0) {
    limbs::SubN(s, s, context.modulus, n);
  }
  for (int i = 0; i < n; ++i) out.limb[i] = s[i];
  ClearAbove(context, out);
}

void ModSubtract(const ModContext& context, const ModResidue& a, const ModResidue& b, ModResidue& out) {
  int n = context.limbs;
  u64 d[MaxLimbs];
  if (limbs::SubN(d, a.limb, b.limb, n) != 0) limbs::AddN(d, d, context.modulus, n);
  for (int i = 0; i < n; ++i) out.limb[i] = d[i];
  ClearAbove(context, out);
}

bool ModEqual(const ModContext& context, const ModResidue& a, const ModResidue& b) {
  return limbs::CompareN(a.limb, b.limb, context.limbs) == 0;
}

void ModPow(const ModContext& context, const ModResidue& base, const BigNumber& exponent, ModResidue& out) {
  u64 e[limbs::CellLimbs];
  int bits = limbs::BitLength(e, limbs::Load(exponent, e));
  if (bits == 0) {
    out = context.one;
    return;
  }
  // Fixed 4-bit windows from the top: table[i] = base^i.
  ModResidue table[16] = {};
  table[0] = context.one;
  table[1] = base;
  for (int i = 2; i < 16; ++i) Multiply(context, table[i - 1].limb, base.limb, table[i].limb);
  int windows = (bits + 3) / 4;
  auto digit = [&](int w) { return static_cast<int>((e[(4 * w) / 64] >> ((4 * w) % 64)) & 15); };
  ModResidue r = table[digit(windows - 1)];
  for (int w = windows - 2; w >= 0; --w) {
    for (int i = 0; i < 4; ++i) Square(context, r.limb, r.limb);
    int d = digit(w);
    if (d != 0) Multiply(context, r.limb, table[d].limb, r.limb);
  }
  out = r;
}
