// Integer roots by setting the root's bits from the top down: a bit stays when the power of the
// root so far does not pass n. Exact at every size, no floating point.
#include "factor/perfect_power.h"

#include "bignum/limbs.h"

namespace {

using limbs::u64;
constexpr int L = limbs::CellLimbs;

// True when r^k <= n (r and n over L limbs, n of nBits bits). The powers stay below 2^(2 * 512)
// because a partial power above n ends the comparison.
bool PowerAtMost(const u64 r[L], unsigned k, const u64 n[L]) {
  u64 power[2 * L] = {1};
  u64 product[2 * L];
  for (unsigned i = 0; i < k; ++i) {
    const int pl = limbs::Significant(power, L);
    const int rl = limbs::Significant(r, L);
    if (rl == 0) return true;  // 0^k
    for (u64& w : product) w = 0;
    limbs::MulN(product, power, pl, r, rl);
    if (limbs::Significant(product, 2 * L) > L) return false;
    for (int j = 0; j < L; ++j) power[j] = product[j];
    if (limbs::CompareN(power, n, L) > 0) return false;
  }
  return true;
}

}  // namespace

bool IntegerRoot(const BigNumber& n, unsigned k, BigNumber& root) {
  u64 value[L];
  limbs::Load(n, value);
  u64 r[L] = {};
  const int bits = limbs::BitLength(value, L);
  if (k <= 1 || bits <= 1) {  // n^(1/1), 0 and 1
    root = n;
    return true;
  }
  // floor(n^(1/k)) < 2^ceil(bits / k).
  for (int b = (bits + static_cast<int>(k) - 1) / static_cast<int>(k) - 1; b >= 0; --b) {
    r[b / 64] |= u64{1} << (b % 64);
    if (!PowerAtMost(r, k, value)) r[b / 64] &= ~(u64{1} << (b % 64));
  }
  // Exact when r^k is not below n, i.e. r^k = n, i.e. (r^k <= n and not (r^k < n)).
  u64 below[L];
  for (int j = 0; j < L; ++j) below[j] = value[j];
  const bool exact = [&] {
    // r^k <= n - 1 means r^k < n.
    u64 one[L] = {1};
    limbs::SubN(below, below, one, L);
    return !PowerAtMost(r, k, below);
  }();
  limbs::Store(r, L, root);
  return exact;
}

unsigned PerfectPower(const BigNumber& n, BigNumber& root) {
  BigNumber base = n;
  unsigned exponent = 1;
  u64 value[L];
  limbs::Load(base, value);
  // Prime k only: a composite k = a b is found as a, then b.
  for (unsigned k = 2;; ++k) {
    bool prime = true;
    for (unsigned d = 2; d * d <= k; ++d) prime = prime && k % d != 0;
    if (!prime) continue;
    limbs::Load(base, value);
    if (static_cast<unsigned>(limbs::BitLength(value, L)) <= k) break;  // base < 2^k: no k-th power but 1
    BigNumber r;
    while (IntegerRoot(base, k, r)) {
      base = r;
      exponent *= k;
      limbs::Load(base, value);
      if (limbs::BitLength(value, L) <= 1) break;
    }
  }
  root = base;
  return exponent;
}
