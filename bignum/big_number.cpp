// The BigNumber operations: each loads its inputs into limb arrays of its own frame, as wide as
// its operands (eight limbs for every value below 2^512), works there and stores a normalised
// result, so a result cell may be an input cell.
#include "bignum/big_number.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "bignum/checked.h"
#include "bignum/limbs.h"

using limbs::CellLimbs;
using limbs::MaxCellLimbs;
using limbs::u128;
using limbs::u64;

namespace {

int limitBits = 512;

// The width both operands load at: the longer one's limbs, at least the eight in place.
int WidthOf(const BigNumber& a, const BigNumber& b) {
  return std::max({CellLimbs, limbs::LimbCount(a), limbs::LimbCount(b)});
}

}  // namespace

void SetBigNumberBits(int bits) {
  ALIQUEST_CHECK(bits >= 512 && bits <= MaxBigNumberBits && bits % 64 == 0);
  limitBits = std::clamp(bits, 512, MaxBigNumberBits) / 64 * 64;
}

int BigNumberBits() { return limitBits; }

uint64_t* HighLimbs::Copy(const uint64_t* block) {
  const size_t count = block[0] + 1;
  uint64_t* const copy = new uint64_t[count];
  std::memcpy(copy, block, sizeof(uint64_t) * count);
  return copy;
}

void HighLimbs::Release(uint64_t* block) { delete[] block; }

void HighLimbs::Assign(const uint64_t* block) {
  if (block == block_) return;
  uint64_t* const copy = block != nullptr ? Copy(block) : nullptr;
  if (block_ != nullptr) Release(block_);
  block_ = copy;
}

void HighLimbs::Set(const uint64_t* limbs, int count) {
  if (count <= 0) {
    if (block_ != nullptr) Release(block_);
    block_ = nullptr;
    return;
  }
  if (block_ == nullptr || static_cast<int>(block_[0]) < count) {
    if (block_ != nullptr) Release(block_);
    block_ = new uint64_t[static_cast<size_t>(count) + 1];
  }
  block_[0] = static_cast<uint64_t>(count);
  std::memmove(block_ + 1, limbs, sizeof(uint64_t) * static_cast<size_t>(count));
}

BigNumber SmallBig(uint64_t value) {
  BigNumber n;
  limbs::Store(&value, 1, n);
  return n;
}

uint16_t CompareBig(const BigNumber& a, const BigNumber& b) {
  const int width = WidthOf(a, b);
  u64 x[MaxCellLimbs];
  u64 y[MaxCellLimbs];
  limbs::LoadAll(a, x, width);
  limbs::LoadAll(b, y, width);
  int c = limbs::CompareN(x, y, width);
  return c == 0 ? BigEqual : (c < 0 ? BigSmaller : BigLarger);
}

bool AddBig(const BigNumber& a, const BigNumber& b, BigNumber& sum) {
  const int width = WidthOf(a, b);
  u64 x[MaxCellLimbs + 1];
  u64 y[MaxCellLimbs];
  int n = std::max(limbs::LoadAll(a, x, width), limbs::LoadAll(b, y, width));
  if (limbs::AddN(x, x, y, n) != 0) x[n++] = 1;
  if (limbs::BitLength(x, n) > BigNumberBits()) return false;
  limbs::Store(x, n, sum);
  return true;
}

void AbsDiffBig(const BigNumber& a, const BigNumber& b, BigNumber& diff) {
  const int width = WidthOf(a, b);
  u64 x[MaxCellLimbs];
  u64 y[MaxCellLimbs];
  int n = std::max(limbs::LoadAll(a, x, width), limbs::LoadAll(b, y, width));
  if (limbs::CompareN(x, y, n) < 0) {
    limbs::SubN(x, y, x, n);
  } else {
    limbs::SubN(x, x, y, n);
  }
  limbs::Store(x, n, diff);
}

void MultiplyBig(const BigNumber& a, const BigNumber& b, BigNumber& product) {
  // The word rule is part of the contract: it looks at the lengths, before any value.
  if (a.length / 2 + b.length / 2 > BigNumberBits() / 16) {
    product = SmallBig(1);
    return;
  }
  const int width = WidthOf(a, b);
  u64 x[MaxCellLimbs];
  u64 y[MaxCellLimbs];
  int an = limbs::LoadAll(a, x, width);
  int bn = limbs::LoadAll(b, y, width);
  if (an == 0 || bn == 0) {
    product = SmallBig(0);
    return;
  }
  u64 r[2 * MaxCellLimbs];
  limbs::MulN(r, x, an, y, bn);
  limbs::Store(r, an + bn, product);  // below 2^B by the word rule
}

void DivModBig(const BigNumber& a, const BigNumber& b, BigNumber& quotient, BigNumber& remainder) {
  const int width = WidthOf(a, b);
  u64 x[MaxCellLimbs];
  u64 y[MaxCellLimbs];
  int an = limbs::LoadAll(a, x, width);
  int bn = limbs::LoadAll(b, y, width);
  int c = limbs::CompareN(x, y, width);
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
    limbs::Store(x, an, remainder);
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
  u64 q[MaxCellLimbs];
  u64 r[MaxCellLimbs];
  std::fill(q, q + width, u64{0});  // the operands' width, not the largest cell's
  std::fill(r, r + width, u64{0});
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

// a[0..n-1] <<= k; precondition: the result fits n limbs.
void ShiftLeft(u64* a, int n, int k) {
  int whole = k / 64;
  int bits = k % 64;
  for (int i = n - 1; i >= 0; --i) {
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

// One binary step on odd u, v of n limbs, both not equal: v := min(u, v), u := the odd part of
// |u - v|, by masks. False when u = v (u is then the gcd).
template <int N>
inline bool GcdStep(u64* u, u64* v, int width) {
  const int n = N > 0 ? N : width;  // N fixed: the loops unrolled
  u64 d[N > 0 ? N : MaxCellLimbs];
  u64 borrow = limbs::SubN(d, u, v, n);
  u64 any = 0;
#pragma GCC unroll 8
  for (int j = 0; j < n; ++j) any |= d[j];
  if (any == 0) return false;
  u64 mask = 0 - borrow;
  u64 carry = borrow;
#pragma GCC unroll 8
  for (int j = 0; j < n; ++j) {
    v[j] = (u[j] & mask) | (v[j] & ~mask);
    u128 t = static_cast<u128>(d[j] ^ mask) + carry;
    u[j] = static_cast<u64>(t);
    carry = static_cast<u64>(t >> 64);
  }
  while (u[0] == 0) {  // whole zero limbs first (the difference is not 0)
    for (int i = 0; i < n - 1; ++i) u[i] = u[i + 1];
    u[n - 1] = 0;
  }
  int k = std::countr_zero(u[0]);
  if (k != 0) {
#pragma GCC unroll 8
    for (int i = 0; i < n - 1; ++i) u[i] = (u[i] >> k) | (u[i + 1] << (64 - k));
    u[n - 1] >>= k;
  }
  return true;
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
      if (!GcdStep<N>(u, v, N)) return;  // u = v
    }
    GcdOdd<N - 1>(u, v);
  }
}

// The same from any width n above eight limbs down to eight.
void GcdOddWide(u64* u, u64* v, int n) {
  for (; n > CellLimbs; --n) {
    while ((u[n - 1] | v[n - 1]) != 0) {
      if (!GcdStep<0>(u, v, n)) return;
    }
  }
  GcdOdd<CellLimbs>(u, v);
}

}  // namespace

void GcdBig(const BigNumber& a, const BigNumber& b, BigNumber& g) {
  const int width = WidthOf(a, b);
  u64 u[MaxCellLimbs];
  u64 v[MaxCellLimbs];
  int un = limbs::LoadAll(a, u, width);
  int vn = limbs::LoadAll(b, v, width);
  if (un == 0) {
    limbs::Store(v, width, g);
    return;
  }
  if (vn == 0) {
    limbs::Store(u, width, g);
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
    case 8: GcdOdd<8>(u, v); break;
    default: GcdOddWide(u, v, n); break;
  }
  ShiftLeft(u, width, std::min(ku, kv));  // the gcd divides both inputs, so it fits
  limbs::Store(u, width, g);
}

uint16_t HalveWhileEven(BigNumber& n) {
  const int width = std::max(CellLimbs, limbs::LimbCount(n));
  u64 x[MaxCellLimbs];
  int s = limbs::LoadAll(n, x, width);
  if (s == 0) {
    limbs::Store(x, width, n);
    return 0;
  }
  int k = TrailingZeros(x, s);
  ShiftRight(x, s, k);
  limbs::Store(x, width, n);
  return static_cast<uint16_t>(k);
}

bool ShiftLeftBig(BigNumber& n, uint16_t k) {
  const int width = std::max(CellLimbs, limbs::LimbCount(n));
  u64 x[MaxCellLimbs];
  int s = limbs::LoadAll(n, x, width);
  if (s == 0 || k == 0) {
    limbs::Store(x, width, n);
    return true;
  }
  if (limbs::BitLength(x, s) + static_cast<int>(k) > BigNumberBits()) return false;
  const int wider = std::max(width, limbs::LimitLimbs());
  for (int i = width; i < wider; ++i) x[i] = 0;
  ShiftLeft(x, wider, k);
  limbs::Store(x, wider, n);
  return true;
}

void DecrementBig(const BigNumber& source, BigNumber& target) {
  const int width = std::max(CellLimbs, limbs::LimbCount(source));
  u64 x[MaxCellLimbs];
  int s = limbs::LoadAll(source, x, width);
  // Zero has no predecessor; it stays zero rather than wrapping to 2^B - 1.
  for (int i = 0; i < s; ++i) {
    if (x[i]-- != 0) break;
  }
  limbs::Store(x, width, target);
}

bool AddSmallBig(BigNumber& n, uint16_t k) {
  const int width = std::max(CellLimbs, limbs::LimbCount(n));
  u64 x[MaxCellLimbs + 1];
  limbs::LoadAll(n, x, width);
  x[width] = 0;
  u64 carry = k;
  for (int i = 0; i <= width && carry != 0; ++i) {
    x[i] += carry;
    carry = x[i] < carry ? 1 : 0;
  }
  if (limbs::BitLength(x, width + 1) > BigNumberBits()) return false;
  limbs::Store(x, width + 1, n);
  return true;
}
