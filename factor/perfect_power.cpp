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

unsigned PerfectPower(const BigNumber& n, BigNumber& root) {
  BigNumber base = n;
  unsigned exponent = 1;
  u64 value[MaxCellLimbs];
  // Prime k only: a composite k = a b is found as a, then b.
  for (unsigned k = 2;; ++k) {
    bool prime = true;
    for (unsigned d = 2; d * d <= k; ++d) prime = prime && k % d != 0;
    if (!prime) continue;
    int width = limbs::Width(base);
    limbs::LoadAll(base, value, width);
    if (static_cast<unsigned>(limbs::BitLength(value, width)) <= k) break;  // base < 2^k: no k-th power but 1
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
