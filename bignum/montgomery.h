#pragma once
// Montgomery arithmetic modulo an odd n of N 64-bit limbs (R = 2^(64 N)), the limb count fixed at
// compile time: one family for every size. One limb and two limbs work on native integers; three
// and more by operand scanning (squares from five limbs by product scanning); the loose products
// of bignum/field.h by product scanning on the carry chains. The stored inverse is always
// -n^-1 mod 2^64. Every residue is below n, so equal residues are equal numbers mod n. Residues
// may be outputs of their own inputs.
#include <cstdint>
#include <type_traits>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include "bignum/checked.h"
#include "bignum/limbs.h"

// The kernels are meant to vanish into their callers' loops: without the attribute the compiler
// keeps the wide unrolled ones as calls.
#define MONTGOMERY_INLINE [[gnu::always_inline]] inline

namespace montgomery {

using limbs::u128;
using limbs::u64;

// n^-1 mod 2^64 for an odd n. Newton's step x := x (2 - n x) doubles the correct low bits;
// x = n is right to 3 bits (n * n = 1 mod 8), five steps reach 96.
constexpr u64 InverseMod2To64(u64 odd) {
  u64 x = odd;
  for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
  return x;
}

template <int N>
struct Residue {
  u64 limb[N];
  friend bool operator==(const Residue&, const Residue&) = default;
};

// a < k n over N limbs, for the checks of the checked build (k n must fit N limbs). Out of
// line, so that a check is one call in the kernels it guards.
template <int N>
[[gnu::noinline]] bool BelowMultiple(const Residue<N>& a, const Residue<N>& n, int k) {
  u64 bound[N] = {};
  for (int i = 0; i < k; ++i) limbs::AddN(bound, bound, n.limb, N);
  return limbs::CompareN(a.limb, bound, N) < 0;
}

// The two-limb residue as one native number and back.
MONTGOMERY_INLINE u128 ToU128(const u64* limb) { return (static_cast<u128>(limb[1]) << 64) | limb[0]; }
MONTGOMERY_INLINE void FromU128(u128 v, u64* limb) {
  limb[0] = static_cast<u64>(v);
  limb[1] = static_cast<u64>(v >> 64);
}

namespace kernel {

// The limb count of a kernel written once for every size: Fixed<N> gives it at compile time
// (the loops unroll to straight code), an int at run time (past eight limbs, the modulus's own
// count). Capacity is the most limbs the size type can stand for, the length of the kernels'
// scratch arrays.
template <int N>
using Fixed = std::integral_constant<int, N>;
template <typename Size>
inline constexpr int Capacity = Size::value;
template <>
inline constexpr int Capacity<int> = limbs::MaxCellLimbs;

// Three-limb column accumulator of the product scanning.
struct Column {
  u64 low = 0;
  u64 middle = 0;
  u64 high = 0;
};

MONTGOMERY_INLINE void MultiplyAdd(Column& c, u64 x, u64 y) {
  u128 p = static_cast<u128>(x) * y;
  u128 s = ((static_cast<u128>(c.middle) << 64) | c.low) + p;
  c.high += s < p;
  c.low = static_cast<u64>(s);
  c.middle = static_cast<u64>(s >> 64);
}

// The carry chains: add and subtract with carry in and out, the processor's own where it has them.
MONTGOMERY_INLINE unsigned char AddCarry(unsigned char carry, u64 a, u64 b, u64& out) {
#if defined(__x86_64__)
  unsigned long long r;
  carry = _addcarry_u64(carry, a, b, &r);
  out = r;
  return carry;
#else
  const u128 s = static_cast<u128>(a) + b + carry;
  out = static_cast<u64>(s);
  return static_cast<unsigned char>(s >> 64);
#endif
}
MONTGOMERY_INLINE unsigned char SubtractBorrow(unsigned char borrow, u64 a, u64 b, u64& out) {
#if defined(__x86_64__)
  unsigned long long r;
  borrow = _subborrow_u64(borrow, a, b, &r);
  out = r;
  return borrow;
#else
  const u128 d = static_cast<u128>(a) - b - borrow;
  out = static_cast<u64>(d);
  return static_cast<unsigned char>((d >> 64) & 1);
#endif
}

// out := (t, top) - n when that is not negative, else t; (t, top) is below 2n. Chosen without
// a branch.
template <typename Size>
MONTGOMERY_INLINE void SubtractOnceBelow(const u64* t, u64 top, const u64* n, u64* out, Size size) {
  const int count = size;
  u64 d[Capacity<Size>];
  unsigned char borrow = 0;
#pragma GCC unroll 8
  for (int j = 0; j < count; ++j) borrow = SubtractBorrow(borrow, t[j], n[j], d[j]);
  u64 unused;
  borrow = SubtractBorrow(borrow, top, 0, unused);
  const u64 keep = 0 - static_cast<u64>(borrow);  // all ones when t < n
#pragma GCC unroll 8
  for (int j = 0; j < count; ++j) out[j] = (t[j] & keep) | (d[j] & ~keep);
}
template <int N>
MONTGOMERY_INLINE void SubtractOnceBelow(const u64* t, u64 top, const u64* n, u64* out) {
  SubtractOnceBelow(t, top, n, out, Fixed<N>{});
}

// One limb: (a b + m n) / 2^64 with m = a b (-n^-1) mod 2^64 equals high(a b) - high(m' n) for
// m' = -m; the low halves cancel.
MONTGOMERY_INLINE u64 Multiply1(u64 a, u64 b, u64 n, u64 inverse) {
  const u128 p = static_cast<u128>(a) * b;
  const u64 m = static_cast<u64>(p) * (0 - inverse);
  const u64 mnHigh = static_cast<u64>((static_cast<u128>(m) * n) >> 64);
  const u64 pHigh = static_cast<u64>(p >> 64);
  const u64 t = pHigh - mnHigh;
  return pHigh < mnHigh ? t + n : t;
}

// Two limbs: the four partial products side by side, then two rounds of word-by-word reduction
// of the 256-bit product.
MONTGOMERY_INLINE u128 Multiply2(u128 a, u128 b, u128 n, u64 inverse) {
  const u64 a0 = static_cast<u64>(a), a1 = static_cast<u64>(a >> 64);
  const u64 b0 = static_cast<u64>(b), b1 = static_cast<u64>(b >> 64);
  const u64 n0 = static_cast<u64>(n), n1 = static_cast<u64>(n >> 64);
  const u128 p00 = static_cast<u128>(a0) * b0, p01 = static_cast<u128>(a0) * b1;
  const u128 p10 = static_cast<u128>(a1) * b0, p11 = static_cast<u128>(a1) * b1;
  // a * b = high * 2^128 + t1 * 2^64 + t0
  const u64 t0 = static_cast<u64>(p00);
  const u128 middle = (p00 >> 64) + static_cast<u64>(p01) + static_cast<u64>(p10);
  const u64 t1 = static_cast<u64>(middle);
  const u128 high = p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);  // a * b < n^2 < 2^256
  // (t + q0 * n) / 2^64: the low word vanishes
  const u64 q0 = t0 * inverse;
  const u128 low = static_cast<u128>(q0) * n0 + t0;
  const u128 next = static_cast<u128>(q0) * n1 + t1 + static_cast<u64>(low >> 64);
  const u64 u1 = static_cast<u64>(next);
  const u128 h = high + static_cast<u64>(next >> 64);
  u64 top = h < high;
  // and once more with the next word
  const u64 q1 = u1 * inverse;
  const u128 low1 = static_cast<u128>(q1) * n0 + u1;
  const u128 add = static_cast<u128>(q1) * n1 + static_cast<u64>(low1 >> 64);
  const u128 r = h + add;
  top += r < add;
  // r + top * 2^128 < 2n
  return (top != 0 || r >= n) ? r - n : r;
}

// Three limbs or more, coarsely integrated operand scanning: row by row, t += a b[i], then
// t += m n with m making the low limb 0, and t shifted down one limb; t stays below 2n.
// 2 size^2 + size products. The fixed products of three to eight limbs, and past eight the
// portable kernels, at the modulus's own count or fixed where it fills 16 or 32 limbs.
template <typename Size>
MONTGOMERY_INLINE void MultiplyRows(const u64* a, const u64* b, const u64* n, u64 inverse, u64* out,
                                    Size size) {
  const int count = size;
  u64 t[Capacity<Size> + 2] = {};
#pragma GCC unroll 8
  for (int i = 0; i < count; ++i) {
    u64 carry = 0;
#pragma GCC unroll 8
    for (int j = 0; j < count; ++j) {
      const u128 p = static_cast<u128>(a[j]) * b[i] + t[j] + carry;
      t[j] = static_cast<u64>(p);
      carry = static_cast<u64>(p >> 64);
    }
    u128 s = static_cast<u128>(t[count]) + carry;
    t[count] = static_cast<u64>(s);
    t[count + 1] = static_cast<u64>(s >> 64);
    const u64 m = t[0] * inverse;
    u128 p = static_cast<u128>(m) * n[0] + t[0];
    carry = static_cast<u64>(p >> 64);
#pragma GCC unroll 8
    for (int j = 1; j < count; ++j) {
      p = static_cast<u128>(m) * n[j] + t[j] + carry;
      t[j - 1] = static_cast<u64>(p);
      carry = static_cast<u64>(p >> 64);
    }
    s = static_cast<u128>(t[count]) + carry;
    t[count - 1] = static_cast<u64>(s);
    t[count] = t[count + 1] + static_cast<u64>(s >> 64);
  }
  SubtractOnceBelow(t, t[count], n, out, size);
}

// Product scanning of a * a: column by column, a * a and the reduction multiples m * n summed
// together (Montgomery's "FIPS" order), each cross product a[j] * a[i - j] formed once and doubled.
// N (N + 1) / 2 + N^2 products.
template <int N>
MONTGOMERY_INLINE void SquareScanning(const u64* a, const u64* n, u64 inverse, u64* out) {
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
  SubtractOnceBelow<N>(t, t[N], n, out);
}

// The columns of product scanning, summed on a three-limb accumulator with the carry chains:
// c += x y.
MONTGOMERY_INLINE void Accumulate(u64& c0, u64& c1, u64& c2, u64 x, u64 y) {
  const u128 p = static_cast<u128>(x) * y;
  unsigned char k = AddCarry(0, c0, static_cast<u64>(p), c0);
  k = AddCarry(k, c1, static_cast<u64>(p >> 64), c1);
  AddCarry(k, c2, 0, c2);
}
// c += 2 d on the carry chain, d added twice (a square's cross products, summed once).
MONTGOMERY_INLINE void AddDoubled(u64& c0, u64& c1, u64& c2, u64 d0, u64 d1, u64 d2) {
  unsigned char k = AddCarry(0, c0, d0, c0);
  k = AddCarry(k, c1, d1, c1);
  AddCarry(k, c2, d2, c2);
  k = AddCarry(0, c0, d0, c0);
  k = AddCarry(k, c1, d1, c1);
  AddCarry(k, c2, d2, c2);
}
// The same with the product counted twice (a square's cross product).
MONTGOMERY_INLINE void AccumulateTwice(u64& c0, u64& c1, u64& c2, u64 x, u64 y) {
  const u128 p = static_cast<u128>(x) * y;
  const u64 low = static_cast<u64>(p), high = static_cast<u64>(p >> 64);
  unsigned char k = AddCarry(0, c0, low, c0);
  k = AddCarry(k, c1, high, c1);
  AddCarry(k, c2, 0, c2);
  k = AddCarry(0, c0, low, c0);
  k = AddCarry(k, c1, high, c1);
  AddCarry(k, c2, 0, c2);
}
// The column's low limb is final: the next column starts from the two above it.
MONTGOMERY_INLINE void NextColumn(u64& c0, u64& c1, u64& c2) {
  c0 = c1;
  c1 = c2;
  c2 = 0;
}

// Product scanning, column by column: the column's products a[j] b[i - j] and the reduction
// multiples m[j] n[i - j] summed together (Montgomery's "FIPS" order), m[i] chosen to clear the
// column's low limb. (t, top) := (a b + m n) / R, below 2n for a b < n R; no final subtraction.
// 2 N^2 products.
template <int N>
MONTGOMERY_INLINE void ProductScanning(const u64* a, const u64* b, const u64* n, u64 inverse, u64* t,
                                       u64& top) {
  u64 c0 = 0, c1 = 0, c2 = 0;
  u64 m[N];
#pragma GCC unroll 16
  for (int i = 0; i < 2 * N - 1; ++i) {
    const int lo = i < N ? 0 : i - N + 1;
    const int hi = i < N ? i : N - 1;
#pragma GCC unroll 8
    for (int j = lo; j <= hi; ++j) Accumulate(c0, c1, c2, a[j], b[i - j]);
#pragma GCC unroll 8
    for (int j = lo; j < (i < N ? i : N); ++j) Accumulate(c0, c1, c2, m[j], n[i - j]);
    if (i < N) {
      m[i] = c0 * inverse;
      Accumulate(c0, c1, c2, m[i], n[0]);
    } else {
      t[i - N] = c0;
    }
    NextColumn(c0, c1, c2);
  }
  t[N - 1] = c0;
  top = c1;
}

// The same for a a, each cross product a[j] a[i - j] formed once and counted twice.
// size (size + 1) / 2 + size^2 products. The loose squares, and past eight limbs the portable
// squares (with the final subtraction).
template <typename Size>
MONTGOMERY_INLINE void SquareColumns(const u64* a, const u64* n, u64 inverse, u64* t, u64& top, Size size) {
  const int count = size;
  u64 c0 = 0, c1 = 0, c2 = 0;
  u64 m[Capacity<Size>];
#pragma GCC unroll 16
  for (int i = 0; i < 2 * count - 1; ++i) {
    const int lo = i < count ? 0 : i - count + 1;
    const int crossEnd = (i + 1) / 2;  // j < i - j
    if (crossEnd - lo == 1) {
      AccumulateTwice(c0, c1, c2, a[lo], a[i - lo]);
    } else if (crossEnd - lo > 1) {
      u64 d0 = 0, d1 = 0, d2 = 0;
#pragma GCC unroll 8
      for (int j = lo; j < crossEnd; ++j) Accumulate(d0, d1, d2, a[j], a[i - j]);
      AddDoubled(c0, c1, c2, d0, d1, d2);
    }
    if (i % 2 == 0) Accumulate(c0, c1, c2, a[i / 2], a[i / 2]);
    const int mEnd = i < count ? i : count;
#pragma GCC unroll 8
    for (int j = lo; j < mEnd; ++j) Accumulate(c0, c1, c2, m[j], n[i - j]);
    if (i < count) {
      m[i] = c0 * inverse;
      Accumulate(c0, c1, c2, m[i], n[0]);
    } else {
      t[i - count] = c0;
    }
    NextColumn(c0, c1, c2);
  }
  t[count - 1] = c0;
  top = c1;
}
template <int N>
MONTGOMERY_INLINE void SquareProductScanning(const u64* a, const u64* n, u64 inverse, u64* t, u64& top) {
  SquareColumns(a, n, inverse, t, top, Fixed<N>{});
}

// Loose residues for a modulus with four spare bits (n < R / 16): values are kept below a small
// multiple of n instead of below n, so no product needs its final subtraction. A product of
// factors below 4n is (a b + m n) / R < 16 n^2 / R + n < 2n, and fits N limbs.
// out := a b / R mod n, below 2n, for a b < n R (a, b < 4n) and n < R / 16.
template <int N>
MONTGOMERY_INLINE void MultiplyLoose(const u64* a, const u64* b, const u64* n, u64 inverse, u64* out) {
  u64 top;
  ProductScanning<N>(a, b, n, inverse, out, top);
}

// out := a a / R mod n, below 2n, for a < 4n and n < R / 16.
template <int N>
MONTGOMERY_INLINE void SquareLoose(const u64* a, const u64* n, u64 inverse, u64* out) {
  u64 top;
  SquareProductScanning<N>(a, n, inverse, out, top);
}

// Past eight limbs, one copy for every size (montgomery_wide.cpp): out := a b / R mod n and
// a a / R mod n for R = 2^(64 size) and a, b < n, over `size` limbs (9..64); out may be a or b.
// Cost: 2 size^2 + size products, and size (size + 1) / 2 + size^2 for the square.
void MultiplyWide(const u64* a, const u64* b, const u64* n, u64 inverse, u64* out, int size);
void SquareWide(const u64* a, const u64* n, u64 inverse, u64* out, int size);

}  // namespace kernel

// The limb counts with a kernel of their own, unrolled at compile time; past them the residue
// types of 16, 32 and 64 limbs carry moduli of 9 to 64 limbs, their kernels run to the
// modulus's own count (Modulus::size).
constexpr int MaxFixedLimbs = limbs::CellLimbs;

// out := a b / R mod n on N limbs; a, b < n; inverse = -n^-1 mod 2^64; out may be a or b.
// Cost: 2 N^2 products.
template <int N>
MONTGOMERY_INLINE void MultiplyLimbs(const u64* a, const u64* b, const u64* n, u64 inverse, u64* out) {
  if constexpr (N == 1) {
    out[0] = kernel::Multiply1(a[0], b[0], n[0], inverse);
  } else if constexpr (N == 2) {
    FromU128(kernel::Multiply2(ToU128(a), ToU128(b), ToU128(n), inverse), out);
  } else {
    kernel::MultiplyRows(a, b, n, inverse, out, kernel::Fixed<N>{});
  }
}

// out := a a / R mod n; out may be a. Up to four limbs the doubling of the cross products costs
// what it saves, so the product serves. Cost: N (N + 1) / 2 + N^2 products from five limbs.
template <int N>
MONTGOMERY_INLINE void SquareLimbs(const u64* a, const u64* n, u64 inverse, u64* out) {
  if constexpr (N <= 4) {
    MultiplyLimbs<N>(a, a, n, inverse, out);
  } else {
    kernel::SquareScanning<N>(a, n, inverse, out);
  }
}

// out := a + b mod n for a, b < n; out may be a or b.
template <int N>
MONTGOMERY_INLINE void AddLimbs(const u64* a, const u64* b, const u64* n, u64* out) {
  if constexpr (N == 1) {
    const u64 s = a[0] + b[0];
    out[0] = (s < a[0] || s >= n[0]) ? s - n[0] : s;
  } else if constexpr (N == 2) {
    const u128 x = ToU128(a), m = ToU128(n);
    const u128 s = x + ToU128(b);
    FromU128((s < x || s >= m) ? s - m : s, out);
  } else {
    u64 t[N];
    unsigned char carry = 0;
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) carry = kernel::AddCarry(carry, a[j], b[j], t[j]);
    kernel::SubtractOnceBelow<N>(t, carry, n, out);
  }
}

// out := a - b mod n for a, b < n; out may be a or b.
template <int N>
MONTGOMERY_INLINE void SubtractLimbs(const u64* a, const u64* b, const u64* n, u64* out) {
  if constexpr (N == 1) {
    out[0] = a[0] >= b[0] ? a[0] - b[0] : a[0] - b[0] + n[0];
  } else if constexpr (N == 2) {
    const u128 x = ToU128(a), y = ToU128(b);
    FromU128(x >= y ? x - y : x - y + ToU128(n), out);
  } else {
    u64 d[N];
    unsigned char borrow = 0;
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) borrow = kernel::SubtractBorrow(borrow, a[j], b[j], d[j]);
    const u64 mask = 0 - static_cast<u64>(borrow);  // all ones when a < b: add n back
    unsigned char carry = 0;
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) carry = kernel::AddCarry(carry, d[j], n[j] & mask, out[j]);
  }
}

// An odd modulus n of N limbs (the top limb non-zero, n >= 3) with the constants of its form.
template <int N>
struct Modulus {
  Residue<N> n;
  u64 inverse;          // -n^-1 mod 2^64
  Residue<N> one;       // R mod n
  Residue<N> rSquared;  // R^2 mod n
  int size = N;         // the limbs of n (R = 2^(64 size)); below N only past MaxFixedLimbs
};

// The modulus n with its constants. Precondition: n odd, n >= 3, top limb non-zero. Cost: one
// 128-bit division at one limb, 128 doublings at two, two long divisions above.
template <int N>
inline Modulus<N> MakeModulus(const Residue<N>& n) {
  Modulus<N> m;
  m.n = n;
  m.inverse = 0 - InverseMod2To64(n.limb[0]);
  if constexpr (N > MaxFixedLimbs) {
    m.size = limbs::Significant(n.limb, N);
  }
  ALIQUEST_CHECK((n.limb[0] & 1) == 1 && n.limb[m.size - 1] != 0 && (m.size > 1 || n.limb[0] >= 3) &&
                 (N <= MaxFixedLimbs || m.size > MaxFixedLimbs));
  if constexpr (N == 1) {
    m.one.limb[0] = (0 - n.limb[0]) % n.limb[0];
    m.rSquared.limb[0] = static_cast<u64>((static_cast<u128>(m.one.limb[0]) * m.one.limb[0]) % n.limb[0]);
  } else if constexpr (N == 2) {
    const u128 v = ToU128(n.limb);
    FromU128((0 - v) % v, m.one.limb);
    m.rSquared = m.one;  // R, doubled 128 times: R^2
    for (int i = 0; i < 128; ++i) AddLimbs<2>(m.rSquared.limb, m.rSquared.limb, n.limb, m.rSquared.limb);
  } else {
    const int size = m.size;
    u64 power[2 * N + 1] = {};
    power[size] = 1;
    m.one = Residue<N>{};
    limbs::DivModN(power, size + 1, n.limb, size, nullptr, m.one.limb);
    power[size] = 0;
    power[2 * size] = 1;
    m.rSquared = Residue<N>{};
    limbs::DivModN(power, 2 * size + 1, n.limb, size, nullptr, m.rSquared.limb);
  }
  return m;
}

// From three limbs on, the product stays one call: inlined into long formulas (a curve's
// doubling and addition), its unrolled columns would crowd out the registers.
template <int N>
[[gnu::noinline]] void MultiplyCall(const u64* a, const u64* b, const u64* n, u64 inverse, u64* out) {
  MultiplyLimbs<N>(a, b, n, inverse, out);
}
template <int N>
[[gnu::noinline]] void SquareCall(const u64* a, const u64* n, u64 inverse, u64* out) {
  SquareLimbs<N>(a, n, inverse, out);
}

template <int N>
MONTGOMERY_INLINE Residue<N> Multiply(const Modulus<N>& m, const Residue<N>& a, const Residue<N>& b) {
  ALIQUEST_CHECK(BelowMultiple(a, m.n, 1) || BelowMultiple(b, m.n, 1));  // so a b < n R
  Residue<N> r;
  if constexpr (N <= 2) {
    MultiplyLimbs<N>(a.limb, b.limb, m.n.limb, m.inverse, r.limb);
  } else if constexpr (N <= MaxFixedLimbs) {
    MultiplyCall<N>(a.limb, b.limb, m.n.limb, m.inverse, r.limb);
  } else {
    kernel::MultiplyWide(a.limb, b.limb, m.n.limb, m.inverse, r.limb, m.size);
    for (int i = m.size; i < N; ++i) r.limb[i] = 0;
  }
  ALIQUEST_CHECK(BelowMultiple(r, m.n, 1));
  return r;
}
template <int N>
MONTGOMERY_INLINE Residue<N> Square(const Modulus<N>& m, const Residue<N>& a) {
  ALIQUEST_CHECK(BelowMultiple(a, m.n, 1));
  Residue<N> r;
  if constexpr (N <= 2) {
    SquareLimbs<N>(a.limb, m.n.limb, m.inverse, r.limb);
  } else if constexpr (N <= MaxFixedLimbs) {
    SquareCall<N>(a.limb, m.n.limb, m.inverse, r.limb);
  } else {
    kernel::SquareWide(a.limb, m.n.limb, m.inverse, r.limb, m.size);
    for (int i = m.size; i < N; ++i) r.limb[i] = 0;
  }
  ALIQUEST_CHECK(BelowMultiple(r, m.n, 1));
  return r;
}
template <int N>
MONTGOMERY_INLINE Residue<N> Add(const Modulus<N>& m, const Residue<N>& a, const Residue<N>& b) {
  ALIQUEST_CHECK(BelowMultiple(a, m.n, 1) && BelowMultiple(b, m.n, 1));
  Residue<N> r;
  if constexpr (N <= MaxFixedLimbs) {
    AddLimbs<N>(a.limb, b.limb, m.n.limb, r.limb);
  } else {
    u64 t[N];
    unsigned char carry = 0;
    for (int j = 0; j < m.size; ++j) carry = kernel::AddCarry(carry, a.limb[j], b.limb[j], t[j]);
    kernel::SubtractOnceBelow(t, carry, m.n.limb, r.limb, m.size);
    for (int i = m.size; i < N; ++i) r.limb[i] = 0;
  }
  return r;
}
template <int N>
MONTGOMERY_INLINE Residue<N> Subtract(const Modulus<N>& m, const Residue<N>& a, const Residue<N>& b) {
  ALIQUEST_CHECK(BelowMultiple(a, m.n, 1) && BelowMultiple(b, m.n, 1));
  Residue<N> r;
  if constexpr (N <= MaxFixedLimbs) {
    SubtractLimbs<N>(a.limb, b.limb, m.n.limb, r.limb);
  } else {
    unsigned char borrow = 0;
    for (int j = 0; j < m.size; ++j) borrow = kernel::SubtractBorrow(borrow, a.limb[j], b.limb[j], r.limb[j]);
    const u64 mask = 0 - static_cast<u64>(borrow);  // all ones when a < b: add n back
    unsigned char carry = 0;
    for (int j = 0; j < m.size; ++j)
      carry = kernel::AddCarry(carry, r.limb[j], m.n.limb[j] & mask, r.limb[j]);
    for (int i = m.size; i < N; ++i) r.limb[i] = 0;
  }
  return r;
}
// Loose residues (two to eight limbs, n < R / 16; `HasLooseRoom`): values below 4n stand for
// their residues, so a chain of products, squares and sums needs no final subtractions; one
// `Tighten` gives the residue below n. Sums and differences keep the caller's bound. Past eight
// limbs the kernels run to the modulus's own count, which these do not.
template <int N>
MONTGOMERY_INLINE bool HasLooseRoom(const Modulus<N>& m) {
  return N >= 2 && N <= MaxFixedLimbs && m.n.limb[N - 1] >> 60 == 0;
}
// From four limbs on, the loose product and square stay one call, as the exact ones do from
// three (inlined into a curve's formulas, the unrolled columns crowd out the registers).
template <int N>
[[gnu::noinline]] void MultiplyLooseCall(const u64* a, const u64* b, const u64* n, u64 inverse, u64* out) {
  kernel::MultiplyLoose<N>(a, b, n, inverse, out);
}
template <int N>
[[gnu::noinline]] void SquareLooseCall(const u64* a, const u64* n, u64 inverse, u64* out) {
  kernel::SquareLoose<N>(a, n, inverse, out);
}
// a b / R mod n, below 2n, for a b < n R (so for a, b < 4n).
template <int N>
MONTGOMERY_INLINE Residue<N> MultiplyLoose(const Modulus<N>& m, const Residue<N>& a, const Residue<N>& b) {
  ALIQUEST_CHECK(HasLooseRoom(m) && BelowMultiple(a, m.n, 4) && BelowMultiple(b, m.n, 4));
  Residue<N> r;
  if constexpr (N <= 3) {
    kernel::MultiplyLoose<N>(a.limb, b.limb, m.n.limb, m.inverse, r.limb);
  } else {
    MultiplyLooseCall<N>(a.limb, b.limb, m.n.limb, m.inverse, r.limb);
  }
  ALIQUEST_CHECK(BelowMultiple(r, m.n, 2));
  return r;
}
// a a / R mod n, below 2n, for a < 4n.
template <int N>
MONTGOMERY_INLINE Residue<N> SquareLoose(const Modulus<N>& m, const Residue<N>& a) {
  ALIQUEST_CHECK(HasLooseRoom(m) && BelowMultiple(a, m.n, 4));
  Residue<N> r;
  if constexpr (N <= 3) {
    kernel::SquareLoose<N>(a.limb, m.n.limb, m.inverse, r.limb);
  } else {
    SquareLooseCall<N>(a.limb, m.n.limb, m.inverse, r.limb);
  }
  ALIQUEST_CHECK(BelowMultiple(r, m.n, 2));
  return r;
}
// a + b, unreduced: the caller keeps it below R.
template <int N>
MONTGOMERY_INLINE Residue<N> AddUnreduced(const Residue<N>& a, const Residue<N>& b) {
  Residue<N> r;
  unsigned char carry = 0;
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j) carry = kernel::AddCarry(carry, a.limb[j], b.limb[j], r.limb[j]);
  ALIQUEST_CHECK(carry == 0);
  return r;
}
// a - b mod n for a, b below `bound`, a multiple of n: bound is added when a < b. Below bound.
template <int N>
MONTGOMERY_INLINE Residue<N> SubtractLoose(const Residue<N>& a, const Residue<N>& b,
                                           const Residue<N>& bound) {
  ALIQUEST_CHECK(BelowMultiple(a, bound, 1) && BelowMultiple(b, bound, 1));
  Residue<N> r;
  unsigned char borrow = 0;
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j) borrow = kernel::SubtractBorrow(borrow, a.limb[j], b.limb[j], r.limb[j]);
  const u64 mask = 0 - static_cast<u64>(borrow);
  unsigned char carry = 0;
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j) carry = kernel::AddCarry(carry, r.limb[j], bound.limb[j] & mask, r.limb[j]);
  return r;
}
// The residue below n of a loose value below 4n: 2n off when it is 2n or more, then n.
template <int N>
MONTGOMERY_INLINE Residue<N> Tighten(const Modulus<N>& m, Residue<N> a) {
  ALIQUEST_CHECK(BelowMultiple(a, m.n, 4));
  const Residue<N> twoN = AddUnreduced(m.n, m.n);
  kernel::SubtractOnceBelow<N>(a.limb, 0, twoN.limb, a.limb);
  kernel::SubtractOnceBelow<N>(a.limb, 0, m.n.limb, a.limb);
  return a;
}
// value R mod n for a plain value below n. Cost: one product.
template <int N>
MONTGOMERY_INLINE Residue<N> ToForm(const Modulus<N>& m, const Residue<N>& value) {
  return Multiply(m, value, m.rSquared);
}
// The plain value of a residue. Cost: one product.
template <int N>
MONTGOMERY_INLINE Residue<N> FromForm(const Modulus<N>& m, const Residue<N>& a) {
  Residue<N> unit{};
  unit.limb[0] = 1;
  return Multiply(m, a, unit);
}

}  // namespace montgomery
