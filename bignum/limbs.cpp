/*
 * Moves big-number values between their cell of 16-bit words and plain arrays of 64-bit limbs, and
 * multiplies and divides such arrays. Load and LoadWide copy a cell out and return its significant
 * limb count; Store trims a result and writes it back with the matching length. The low CellLimbs
 * limbs lie in n.word and larger values continue in n.high, so the two parts are copied
 * separately. DivModN checks its operands and picks a frame size, then DivModNIn does the long
 * division.
 */
#include "bignum/limbs.h"

#include <cstring>

#include "bignum/checked.h"

namespace limbs {

int Load(const BigNumber& n, u64 out[CellLimbs]) {
  std::memcpy(out, n.word, sizeof(u64) * CellLimbs);
  // The length is in bytes, two per word.
  int words = n.length / 2;
  if (words > BigWords) words = BigWords;
  int full = words / 4;
  if (full < CellLimbs) {
    int part = words % 4;
    if (part != 0) {
      // Drops stale words in the limb where the value ends: length 10 is 5 words, so full = 1,
      // part = 1 and out[1] keeps its low 16 bits.
      out[full] &= (u64{1} << (16 * part)) - 1;
      ++full;
    }
    for (int i = full; i < CellLimbs; ++i) out[i] = 0;
  }
  return Significant(out, CellLimbs);
}

int LimbCount(const BigNumber& n) {
  const int count = n.high.Empty() ? 0 : CellLimbs + n.high.Count();
  if (count > 0) return count;
  const int words = n.length / 2;
  return words <= 4 ? 1 : (words >= BigWords ? CellLimbs : (words + 3) / 4);
}

int LoadWide(const BigNumber& n, u64* out, int width) {
  ALIQUEST_CHECK(width >= LimbCount(n) && width <= MaxCellLimbs);
  if (n.high.Empty()) {
    if (width >= CellLimbs) {
      const int s = Load(n, out);
      for (int i = CellLimbs; i < width; ++i) out[i] = 0;
      return s;
    }
    // Load writes eight limbs whatever the width, so a narrower out needs this detour.
    u64 all[CellLimbs];
    const int s = Load(n, all);
    for (int i = 0; i < width; ++i) out[i] = all[i];
    return s;
  }
  std::memcpy(out, n.word, sizeof(u64) * CellLimbs);
  const int high = n.high.Count();
  std::memcpy(out + CellLimbs, n.high.Limbs(), sizeof(u64) * high);
  for (int i = CellLimbs + high; i < width; ++i) out[i] = 0;
  return Significant(out, CellLimbs + high);
}

void Store(const u64* a, int count, BigNumber& n) {
  int s = Significant(a, count);
  ALIQUEST_CHECK(s <= MaxCellLimbs);
  if (s > MaxCellLimbs) s = MaxCellLimbs;  // precondition broken: never write past the cell
  // The zero padding clears the words above a short value.
  u64 buffer[CellLimbs] = {};
  for (int i = 0; i < s && i < CellLimbs; ++i) buffer[i] = a[i];
  std::memcpy(n.word, buffer, sizeof buffer);
  // Also runs with count 0 when the cell still has high limbs, so that a small value replaces a
  // large one.
  if (s > CellLimbs || !n.high.Empty()) n.high.Set(a + CellLimbs, s > CellLimbs ? s - CellLimbs : 0);
  if (s == 0) {
    n.length = 2;
    return;
  }
  // Rounds the top limb up to whole words: s = 2 with a 17-bit top limb gives topWords = 2 and a
  // length of 12 bytes.
  int topWords = (64 - std::countl_zero(a[s - 1]) + 15) / 16;
  n.length = static_cast<uint16_t>(2 * ((s - 1) * 4 + topWords));
}

int LimitLimbs() { return BigNumberBits() / 64; }

void MulN(u64* r, const u64* a, int an, const u64* b, int bn) {
  for (int i = 0; i < an + bn; ++i) r[i] = 0;
  for (int j = 0; j < bn; ++j) {
    u64 carry = 0;
    for (int i = 0; i < an; ++i) {
      // Cannot overflow: (2^64 - 1)^2 + 2 (2^64 - 1) = 2^128 - 1.
      u128 p = static_cast<u128>(a[i]) * b[j] + r[i + j] + carry;
      r[i + j] = static_cast<u64>(p);
      carry = static_cast<u64>(p >> 64);
    }
    // Earlier rows reached only r[an + j - 1], so this limb is still 0 and can be assigned.
    r[an + j] = carry;
  }
}

int BitLength(const u64* a, int n) {
  n = Significant(a, n);
  if (n == 0) return 0;
  return 64 * (n - 1) + (64 - std::countl_zero(a[n - 1]));
}

namespace {

// DivModN with its normalised copies in frames of Most limbs: the dividends of every value
// below 2^512 keep the small frame they always had.
template <int Most>
void DivModNIn(const u64* u, int m, const u64* v, int n, u64* q, u64* r) {
  // The general path reads vn[n - 2] and so needs two limbs. Here rem stays below v[0], as Div128
  // requires.
  if (n == 1) {
    u64 rem = 0;
    for (int i = m - 1; i >= 0; --i) {
      u64 qi = Div128(rem, u[i], v[0], rem);
      if (q != nullptr) q[i] = qi;
    }
    if (r != nullptr) r[0] = rem;
    return;
  }
  // Normalise so that the divisor's top limb has its high bit set.
  int s = std::countl_zero(v[n - 1]);
  u64 vn[Most];
  u64 un[Most + 1];
  // A shift by 64 is undefined, hence the separate case for s = 0.
  for (int i = n - 1; i > 0; --i) vn[i] = s ? (v[i] << s) | (v[i - 1] >> (64 - s)) : v[i];
  vn[0] = v[0] << s;
  un[m] = s ? u[m - 1] >> (64 - s) : 0;
  for (int i = m - 1; i > 0; --i) un[i] = s ? (u[i] << s) | (u[i - 1] >> (64 - s)) : u[i];
  un[0] = u[0] << s;

  const u64 v1 = vn[n - 1];
  const u64 v2 = vn[n - 2];
  for (int j = m - n; j >= 0; --j) {
    u64 u0 = un[j + n];
    u64 u1 = un[j + n - 1];
    u64 u2 = un[j + n - 2];
    u64 qhat;
    u64 rhat;
    bool rhatBig;  // rhat >= 2^64: the trial test can no longer lower qhat
    // Div128 needs its high limb below the divisor. On equality the trial quotient is capped at
    // 2^64 - 1, which leaves the remainder u1 + v1.
    if (u0 == v1) {
      qhat = ~u64{0};
      rhat = u1 + v1;
      rhatBig = rhat < u1;
    } else {
      qhat = Div128(u0, u1, v1, rhat);
      rhatBig = false;
    }
    // Testing against the second divisor limb leaves qhat at most one too large.
    while (!rhatBig && static_cast<u128>(qhat) * v2 > ((static_cast<u128>(rhat) << 64) | u2)) {
      --qhat;
      rhat += v1;
      rhatBig = rhat < v1;
    }
    // Window -= qhat * divisor.
    u64 carry = 0;
    u64 borrow = 0;
    for (int i = 0; i < n; ++i) {
      u128 p = static_cast<u128>(qhat) * vn[i] + carry;
      carry = static_cast<u64>(p >> 64);
      u128 d = static_cast<u128>(un[i + j]) - static_cast<u64>(p) - borrow;
      un[i + j] = static_cast<u64>(d);
      borrow = static_cast<u64>(d >> 64) & 1;
    }
    u128 d = static_cast<u128>(un[j + n]) - carry - borrow;
    un[j + n] = static_cast<u64>(d);
    if ((static_cast<u64>(d >> 64) & 1) != 0) {
      // Trial quotient one too large: add the divisor back, dropping the final carry.
      --qhat;
      u64 c = AddN(un + j, un + j, vn, n);
      un[j + n] += c;
    }
    if (q != nullptr) q[j] = qhat;
  }
  if (r != nullptr) {
    // The remainder is left in the low n limbs of un, still scaled by 2^s; shift it back.
    for (int i = 0; i < n - 1; ++i) r[i] = s ? (un[i] >> s) | (un[i + 1] << (64 - s)) : un[i];
    r[n - 1] = un[n - 1] >> s;
  }
}

}  // namespace

void DivModN(const u64* u, int m, const u64* v, int n, u64* q, u64* r) {
  ALIQUEST_CHECK(n >= 1 && n <= m && m <= MaxDivisionLimbs && v[n - 1] != 0);
  if (m <= WideLimbs) {
    DivModNIn<WideLimbs>(u, m, v, n, q, r);
  } else {
    DivModNIn<MaxDivisionLimbs>(u, m, v, n, q, r);
  }
}

}  // namespace limbs
