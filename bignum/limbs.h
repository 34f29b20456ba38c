#pragma once
// The BigNumber cell's 32 words seen as 64-bit limbs, least significant first, and the limb
// kernels on them: the one limb view of the program, for bignum/ and the factoring methods.
#include <bit>
#include <cstdint>
#include <cstring>

#include "bignum/big_number.h"

static_assert(std::endian::native == std::endian::little,
              "the limb view of the cell needs a little-endian host");

namespace limbs {

using u64 = uint64_t;
using u128 = unsigned __int128;

constexpr int CellLimbs = 8;                            // the limbs a cell holds in place: 512 bits
constexpr int WideLimbs = 2 * CellLimbs + 1;            // a double-width product plus one limb
constexpr int MaxCellLimbs = MaxBigNumberBits / 64;     // the largest cell: 4096 bits
constexpr int MaxDivisionLimbs = 2 * MaxCellLimbs + 1;  // the longest dividend of DivModN

// out[0..7] := the low 512 bits of n (words above its length read as 0); returns the significant
// limb count among them (0 for zero): the value itself for n below 2^512. Tolerates a malformed
// length. Cost: one 64-byte copy.
int Load(const BigNumber& n, u64 out[CellLimbs]);
// The limbs n's length spans (1 for zero), at most MaxCellLimbs.
int LimbCount(const BigNumber& n);
// out[0..width-1] := the value of n, zeros above it; width >= LimbCount(n), at most
// MaxCellLimbs. Returns the significant limb count (0 for zero). Cost: one copy of `width` limbs.
int LoadWide(const BigNumber& n, u64* out, int width);
inline int LoadAll(const BigNumber& n, u64* out, int width) {
  // Every value below 2^512 at the eight limbs in place: the load it always was.
  if (width == CellLimbs && n.high.Empty()) return Load(n, out);
  return LoadWide(n, out, width);
}
// The width a cell loads at on its own: its limbs, at least the eight in place.
inline int Width(const BigNumber& n) {
  const int count = LimbCount(n);
  return count > CellLimbs ? count : CellLimbs;
}
// LoadAll at the cell's own width: out holds at least Width(n) limbs.
inline int LoadAll(const BigNumber& n, u64* out) { return LoadAll(n, out, Width(n)); }
// n := the value of a[0..count-1], normalised, words above the length 0. Precondition: the
// value has at most MaxCellLimbs limbs (the caller keeps it below the limit).
void Store(const u64* a, int count, BigNumber& n);
// The limb count of the limit 2^B (B / 64).
int LimitLimbs();

// The number of limbs of a[0..count-1] up to the highest non-zero one (0 for zero).
inline int Significant(const u64* a, int count) {
  while (count > 0 && a[count - 1] == 0) --count;
  return count;
}
// Three-way comparison of a[0..n-1] and b[0..n-1] (equal limb counts): -1, 0, 1.
inline int CompareN(const u64* a, const u64* b, int n) {
  for (int i = n - 1; i >= 0; --i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}
// r := a + b over n limbs; returns the carry out. r may be a or b.
inline u64 AddN(u64* r, const u64* a, const u64* b, int n) {
  u64 carry = 0;
  for (int i = 0; i < n; ++i) {
    u128 s = static_cast<u128>(a[i]) + b[i] + carry;
    r[i] = static_cast<u64>(s);
    carry = static_cast<u64>(s >> 64);
  }
  return carry;
}
// r := a - b over n limbs; returns the borrow out. r may be a or b.
inline u64 SubN(u64* r, const u64* a, const u64* b, int n) {
  u64 borrow = 0;
  for (int i = 0; i < n; ++i) {
    u128 d = static_cast<u128>(a[i]) - b[i] - borrow;
    r[i] = static_cast<u64>(d);
    borrow = static_cast<u64>(d >> 64) & 1;
  }
  return borrow;
}
// r[0..an+bn-1] := a * b (schoolbook). r must not overlap a or b. Cost: an * bn products.
void MulN(u64* r, const u64* a, int an, const u64* b, int bn);
// The bit length of a[0..n-1] (0 for zero).
int BitLength(const u64* a, int n);

// 128 / 64-bit division; precondition hi < d. Returns the quotient, rem := the remainder.
inline u64 Div128(u64 hi, u64 lo, u64 d, u64& rem) {
#if defined(__x86_64__)
  u64 q;
  __asm__("divq %4" : "=a"(q), "=d"(rem) : "a"(lo), "d"(hi), "rm"(d) : "cc");
  return q;
#else
  u128 u = (static_cast<u128>(hi) << 64) | lo;
  rem = static_cast<u64>(u % d);
  return static_cast<u64>(u / d);
#endif
}

// Long division (Knuth's Algorithm D on 64-bit limbs): u[0..m-1] = q * v + r with
// r < v. Preconditions: 1 <= n <= m <= MaxDivisionLimbs, v[n-1] != 0. q gets m - n + 1 limbs,
// r gets n limbs; either may be null when not wanted; neither may overlap u or v.
// Cost: about (m - n + 1) * n products.
void DivModN(const u64* u, int m, const u64* v, int n, u64* q, u64* r);

// gcd of odd x and y by binary steps: the smaller stays, the larger becomes the odd part of the
// difference. Written with selects, not branches: the comparisons are unpredictable.
inline u128 GcdOdd128(u128 x, u128 y) {
  auto ctz = [](u128 v) {
    const u64 low = static_cast<u64>(v);
    return low != 0 ? std::countr_zero(low) : 64 + std::countr_zero(static_cast<u64>(v >> 64));
  };
  while ((x >> 64) != 0 || (y >> 64) != 0) {
    if (x == y) return x;
    const bool smaller = x < y;
    const u128 d = smaller ? y - x : x - y;
    y = smaller ? x : y;
    x = d >> ctz(d);
  }
  u64 p = static_cast<u64>(x);
  u64 q = static_cast<u64>(y);
  while (p != q) {
    const bool smaller = p < q;
    const u64 d = smaller ? q - p : p - q;
    q = smaller ? p : q;
    p = d >> std::countr_zero(d);
  }
  return p;
}

// gcd(a, b) with gcd(0, b) = b. Cost: about 1.4 binary steps per bit.
inline u128 Gcd128(u128 a, u128 b) {
  if (a == 0) return b;
  if (b == 0) return a;
  auto ctz = [](u128 v) {
    const u64 low = static_cast<u64>(v);
    return low != 0 ? std::countr_zero(low) : 64 + std::countr_zero(static_cast<u64>(v >> 64));
  };
  const int ka = ctz(a);
  const int kb = ctz(b);
  return GcdOdd128(a >> ka, b >> kb) << (ka < kb ? ka : kb);
}

// gcd(a, b) with gcd(0, b) = b, on one limb.
inline u64 Gcd64(u64 a, u64 b) {
  if (a == 0) return b;
  if (b == 0) return a;
  const int shift = std::countr_zero(a | b);
  a >>= std::countr_zero(a);
  b >>= std::countr_zero(b);
  while (a != b) {
    const bool smaller = a < b;
    const u64 d = smaller ? b - a : a - b;
    b = smaller ? a : b;
    a = d >> std::countr_zero(d);
  }
  return a << shift;
}

}  // namespace limbs

// The cell as native numbers, for the one- and two-limb paths.
inline bool FitsU64(const BigNumber& n) { return n.length <= 8; }

// The value of n; precondition FitsU64(n).
inline uint64_t CellToU64(const BigNumber& n) {
  uint64_t v = 0;
  std::memcpy(&v, n.word, n.length);
  return v;
}

// The value of n; precondition n < 2^128.
inline unsigned __int128 CellToU128(const BigNumber& n) {
  uint64_t limb[2] = {0, 0};
  std::memcpy(limb, n.word, n.length);
  return (static_cast<unsigned __int128>(limb[1]) << 64) | limb[0];
}

inline BigNumber U64ToCell(uint64_t v) {
  BigNumber n;
  limbs::Store(&v, 1, n);
  return n;
}

inline BigNumber U128ToCell(unsigned __int128 v) {
  const uint64_t limb[2] = {static_cast<uint64_t>(v), static_cast<uint64_t>(v >> 64)};
  BigNumber n;
  limbs::Store(limb, 2, n);
  return n;
}
