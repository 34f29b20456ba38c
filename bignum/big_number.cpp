// The BigNumber operations: each loads its inputs into limb arrays of its own frame, works
// there and stores a normalised result, so a result cell may be an input cell.
#include "bignum/big_number.h"

#include <algorithm>
#include <bit>

#include "bignum/limbs.h"

using limbs::CellLimbs;
using limbs::u128;
using limbs::u64;

BigNumber SmallBig(uint64_t value) {
  BigNumber n;
  limbs::Store(&value, 1, n);
  return n;
}

uint16_t CompareBig(const BigNumber& a, const BigNumber& b) {
  u64 x[CellLimbs];
  u64 y[CellLimbs];
  limbs::Load(a, x);
  limbs::Load(b, y);
  int c = limbs::CompareN(x, y, CellLimbs);
  return c == 0 ? BigEqual : (c < 0 ? BigSmaller : BigLarger);
}

bool AddBig(const BigNumber& a, const BigNumber& b, BigNumber& sum) {
  u64 x[CellLimbs];
  u64 y[CellLimbs];
  int n = std::max(limbs::Load(a, x), limbs::Load(b, y));
  if (limbs::AddN(x, x, y, n) != 0) {
    if (n == CellLimbs) return false;
    x[n++] = 1;
  }
  limbs::Store(x, n, sum);
  return true;
}

void AbsDiffBig(const BigNumber& a, const BigNumber& b, BigNumber& diff) {
  u64 x[CellLimbs];
  u64 y[CellLimbs];
  int n = std::max(limbs::Load(a, x), limbs::Load(b, y));
  if (limbs::CompareN(x, y, n) < 0) {
    limbs::SubN(x, y, x, n);
  } else {
    limbs::SubN(x, x, y, n);
  }
  limbs::Store(x, n, diff);
}

void MultiplyBig(const BigNumber& a, const BigNumber& b, BigNumber& product) {
  // The 32-word rule is part of the contract: it looks at the lengths, before any value.
  if (a.length / 2 + b.length / 2 > BigWords) {
    product = SmallBig(1);
    return;
  }
  u64 x[CellLimbs];
  u64 y[CellLimbs];
  int an = limbs::Load(a, x);
  int bn = limbs::Load(b, y);
  if (an == 0 || bn == 0) {
    product = SmallBig(0);
    return;
  }
  u64 r[2 * CellLimbs];
  limbs::MulN(r, x, an, y, bn);
  limbs::Store(r, an + bn, product);  // below 2^512 by the word rule
}

void DivModBig(const BigNumber& a, const BigNumber& b, BigNumber& quotient, BigNumber& remainder) {
  u64 x[CellLimbs];
  u64 y[CellLimbs];
  int an = limbs::Load(a, x);
  int bn = limbs::Load(b, y);
  int c = limbs::CompareN(x, y, CellLimbs);
  if (c == 0) {  // also 0 / 0
    quotient = SmallBig(1);
    remainder = SmallBig(0);
    return;
  }
  if (bn == 0) {
    quotient = SmallBig(0);
    remainder = SmallBig(0);
    return;
  }
  if (c < 0) {
    remainder = a;
    limbs::Store(x, CellLimbs, remainder);
    quotient = SmallBig(0);
    return;
  }
  if (an == 1) {
    u64 q = x[0] / y[0];
    u64 r = x[0] % y[0];
    quotient = SmallBig(q);
    remainder = SmallBig(r);
    return;
  }
  u64 q[CellLimbs] = {};
  u64 r[CellLimbs] = {};
  limbs::DivModN(x, an, y, bn, q, r);
  limbs::Store(q, an - bn + 1, quotient);
  limbs::Store(r, bn, remainder);
}

namespace {

// a[0..n-1] >>= k for 0 <= k < 64.
void ShiftRightSmall(u64* a, int n, int k) {
  if (k == 0) return;
  for (int i = 0; i < n - 1; ++i) a[i] = (a[i] >> k) | (a[i + 1] << (64 - k));
  a[n - 1] >>= k;
}

// a[0..n-1] >>= k for any k.
void ShiftRight(u64* a, int n, int k) {
  int whole = k / 64;
  if (whole > 0) {
    for (int i = 0; i < n; ++i) a[i] = i + whole < n ? a[i + whole] : 0;
  }
  ShiftRightSmall(a, n, k % 64);
}

// a <<= k; precondition: the result fits CellLimbs limbs.
void ShiftLeft(u64* a, int k) {
  int whole = k / 64;
  int bits = k % 64;
  for (int i = CellLimbs - 1; i >= 0; --i) {
    u64 hi = i - whole >= 0 ? a[i - whole] : 0;
    u64 lo = i - whole - 1 >= 0 ? a[i - whole - 1] : 0;
    a[i] = bits ? (hi << bits) | (lo >> (64 - bits)) : hi;
  }
}

int TrailingZeros(const u64* a, int n) {
  for (int i = 0; i < n; ++i) {
    if (a[i] != 0) return 64 * i + std::countr_zero(a[i]);
  }
  return 0;
}

// gcd of odd u, v of at most N limbs, into u. Binary steps on N limbs until both fit N - 1.
template <int N>
void GcdOdd(u64* u, u64* v) {
  if constexpr (N <= 2) {
    u128 g = limbs::GcdOdd128((static_cast<u128>(u[1]) << 64) | u[0], (static_cast<u128>(v[1]) << 64) | v[0]);
    u[0] = static_cast<u64>(g);
    u[1] = static_cast<u64>(g >> 64);
  } else {
    while ((u[N - 1] | v[N - 1]) != 0) {
      u64 d[N];
      u64 borrow = limbs::SubN(d, u, v, N);
      u64 any = 0;
#pragma GCC unroll 8
      for (int j = 0; j < N; ++j) any |= d[j];
      if (any == 0) return;  // u = v
      // v := min(u, v); u := |u - v| (negate d when it borrowed), by masks.
      u64 mask = 0 - borrow;
      u64 carry = borrow;
#pragma GCC unroll 8
      for (int j = 0; j < N; ++j) {
        v[j] = (u[j] & mask) | (v[j] & ~mask);
        u128 t = static_cast<u128>(d[j] ^ mask) + carry;
        u[j] = static_cast<u64>(t);
        carry = static_cast<u64>(t >> 64);
      }
      while (u[0] == 0) {  // whole zero limbs first (the difference is not 0)
        for (int i = 0; i < N - 1; ++i) u[i] = u[i + 1];
        u[N - 1] = 0;
      }
      int k = std::countr_zero(u[0]);
      if (k != 0) {
#pragma GCC unroll 8
        for (int i = 0; i < N - 1; ++i) u[i] = (u[i] >> k) | (u[i + 1] << (64 - k));
        u[N - 1] >>= k;
      }
    }
    GcdOdd<N - 1>(u, v);
  }
}

}  // namespace

void GcdBig(const BigNumber& a, const BigNumber& b, BigNumber& g) {
  u64 u[CellLimbs];
  u64 v[CellLimbs];
  int un = limbs::Load(a, u);
  int vn = limbs::Load(b, v);
  if (un == 0) {
    limbs::Store(v, CellLimbs, g);
    return;
  }
  if (vn == 0) {
    limbs::Store(u, CellLimbs, g);
    return;
  }
  int n = std::max(un, vn);
  int ku = TrailingZeros(u, un);
  int kv = TrailingZeros(v, vn);
  ShiftRight(u, n, ku);
  ShiftRight(v, n, kv);
  switch (n) {  // binary gcd on the odd parts, at the operands' size
    case 1:
    case 2: GcdOdd<2>(u, v); break;
    case 3: GcdOdd<3>(u, v); break;
    case 4: GcdOdd<4>(u, v); break;
    case 5: GcdOdd<5>(u, v); break;
    case 6: GcdOdd<6>(u, v); break;
    case 7: GcdOdd<7>(u, v); break;
    default: GcdOdd<8>(u, v); break;
  }
  ShiftLeft(u, std::min(ku, kv));  // the gcd divides both inputs, so it fits
  limbs::Store(u, CellLimbs, g);
}

uint16_t HalveWhileEven(BigNumber& n) {
  u64 x[CellLimbs];
  int s = limbs::Load(n, x);
  if (s == 0) {
    limbs::Store(x, CellLimbs, n);
    return 0;
  }
  int k = TrailingZeros(x, s);
  ShiftRight(x, s, k);
  limbs::Store(x, CellLimbs, n);
  return static_cast<uint16_t>(k);
}

bool ShiftLeftBig(BigNumber& n, uint16_t k) {
  u64 x[CellLimbs];
  int s = limbs::Load(n, x);
  if (s == 0 || k == 0) {
    limbs::Store(x, CellLimbs, n);
    return true;
  }
  if (limbs::BitLength(x, s) + static_cast<int>(k) > 64 * CellLimbs) return false;
  ShiftLeft(x, k);
  limbs::Store(x, CellLimbs, n);
  return true;
}

void DecrementBig(const BigNumber& source, BigNumber& target) {
  u64 x[CellLimbs];
  int s = limbs::Load(source, x);
  // Zero has no predecessor; it stays zero rather than wrapping to 2^512 - 1.
  for (int i = 0; i < s; ++i) {
    if (x[i]-- != 0) break;
  }
  limbs::Store(x, CellLimbs, target);
}

bool AddSmallBig(BigNumber& n, uint16_t k) {
  u64 x[CellLimbs];
  limbs::Load(n, x);
  u64 carry = k;
  for (int i = 0; i < CellLimbs && carry != 0; ++i) {
    x[i] += carry;
    carry = x[i] < carry ? 1 : 0;
  }
  if (carry != 0) return false;
  limbs::Store(x, CellLimbs, n);
  return true;
}
