// Integer roots by setting the root's bits from the top down: a bit stays when the power of the
// root so far does not pass n. Exact at every size, no floating point.
#include "factor/perfect_power.h"

#include "bignum/limbs.h"

namespace {

using limbs::MaxCellLimbs;
using limbs::u64;

// True when r^k <= n (r and n over `width` limbs). The powers stay below 2^(2 * 64 width)
// because a partial power above n ends the comparison.
bool PowerAtMost(const u64* r, unsigned k, const u64* n, int width) {
  u64 power[2 * MaxCellLimbs];
  u64 product[2 * MaxCellLimbs];
  power[0] = 1;
  for (int j = 1; j < width; ++j) power[j] = 0;
  for (unsigned i = 0; i < k; ++i) {
    const int pl = limbs::Significant(power, width);
    const int rl = limbs::Significant(r, width);
    if (rl == 0) return true;  // 0^k
    for (int j = 0; j < 2 * width; ++j) product[j] = 0;
    limbs::MulN(product, power, pl, r, rl);
    if (limbs::Significant(product, 2 * width) > width) return false;
    for (int j = 0; j < width; ++j) power[j] = product[j];
    if (limbs::CompareN(power, n, width) > 0) return false;
  }
  return true;
}

}  // namespace

bool IntegerRoot(const BigNumber& n, unsigned k, BigNumber& root) {
  const int width = limbs::Width(n);
  u64 value[MaxCellLimbs];
  limbs::LoadAll(n, value, width);
  u64 r[MaxCellLimbs];
  for (int j = 0; j < width; ++j) r[j] = 0;
  const int bits = limbs::BitLength(value, width);
  if (k <= 1 || bits <= 1) {  // n^(1/1), 0 and 1
    root = n;
    return true;
  }
  // floor(n^(1/k)) < 2^ceil(bits / k).
  for (int b = (bits + static_cast<int>(k) - 1) / static_cast<int>(k) - 1; b >= 0; --b) {
    r[b / 64] |= u64{1} << (b % 64);
    if (!PowerAtMost(r, k, value, width)) r[b / 64] &= ~(u64{1} << (b % 64));
  }
  // Exact when r^k is not below n, i.e. r^k = n, i.e. (r^k <= n and not (r^k < n)).
  u64 below[MaxCellLimbs];
  for (int j = 0; j < width; ++j) below[j] = value[j];
  const bool exact = [&] {
    // r^k <= n - 1 means r^k < n.
    u64 one[MaxCellLimbs];
    one[0] = 1;
    for (int j = 1; j < width; ++j) one[j] = 0;
    limbs::SubN(below, below, one, width);
    return !PowerAtMost(r, k, below, width);
  }();
  limbs::Store(r, width, root);
  return exact;
}

namespace {

bool IsSmallPrime(uint64_t q) {
  if (q < 2) return false;
  for (uint64_t d = 2; d * d <= q; ++d) {
    if (q % d == 0) return false;
  }
  return true;
}

uint64_t PowerMod(uint64_t b, uint64_t e, uint64_t q) {
  uint64_t r = 1;
  for (b %= q; e != 0; e >>= 1, b = b * b % q) {
    if (e & 1) r = r * b % q;
  }
  return r;
}

// False when n is no k-th power (k prime): modulo primes q = 1 mod k only a k-th of the units
// are k-th powers, so a few q rule out nearly every n that is none. True: n may be one.
bool MayBePower(const u64* value, int width, unsigned k) {
  constexpr int Screens = 6;
  int screened = 0;
  for (uint64_t q = 2 * uint64_t{k} + 1; screened < Screens && q < (1u << 16); q += 2 * uint64_t{k}) {
    if (!IsSmallPrime(q)) continue;
    ++screened;
    uint64_t rest = 0;  // below q < 2^16: the limb's halves go in by word divisions
    for (int i = limbs::Significant(value, width) - 1; i >= 0; --i) {
      rest = ((rest << 32) | (value[i] >> 32)) % q;
      rest = ((rest << 32) | (value[i] & 0xFFFFFFFFu)) % q;
    }
    if (rest != 0 && PowerMod(rest, (q - 1) / k, q) != 1) return false;
  }
  return true;
}

}  // namespace

unsigned PerfectPower(const BigNumber& n, BigNumber& root, uint64_t noPrimeBelow) {
  BigNumber base = n;
  unsigned exponent = 1;
  u64 value[MaxCellLimbs];
  // A k-th power of a root of at least 2^b bits has at least k b + 1 bits.
  unsigned rootBits = 1;
  while (rootBits < 63 && (uint64_t{1} << (rootBits + 1)) <= noPrimeBelow) ++rootBits;
  // Prime k only: a composite k = a b is found as a, then b.
  for (unsigned k = 2;; ++k) {
    bool prime = true;
    for (unsigned d = 2; d * d <= k; ++d) prime = prime && k % d != 0;
    if (!prime) continue;
    int width = limbs::Width(base);
    limbs::LoadAll(base, value, width);
    const unsigned bits = static_cast<unsigned>(limbs::BitLength(value, width));
    if (bits <= k) break;             // base < 2^k: no k-th power but 1
    if (k * rootBits >= bits) break;  // a k-th power's root would be below noPrimeBelow
    if (!MayBePower(value, width, k)) continue;
    BigNumber r;
    while (IntegerRoot(base, k, r)) {
      base = r;
      exponent *= k;
      width = limbs::Width(base);
      limbs::LoadAll(base, value, width);
      if (limbs::BitLength(value, width) <= 1) break;
    }
  }
  root = base;
  return exponent;
}
