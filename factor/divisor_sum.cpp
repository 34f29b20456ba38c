// DivisorSum: sigma(n) as the product of 1 + p + .. + p^e over the prime powers of the tables,
// formed exactly in ten limbs (sigma(n) < 2^516 for every n below 2^512), so that a sum
// sigma(n) - n of 2^512 or more is reported instead of being cut.
#include "factor/divisor_sum.h"

#include <cstring>
#include <utility>

#include "bignum/limbs.h"

namespace {

constexpr int SumLimbs = 10;

struct SumValue {
  uint64_t limb[SumLimbs];
  int count;  // limbs in use, at least 1
};

SumValue SumFromCell(const BigNumber& n) {
  SumValue v{};
  const int used = limbs::Load(n, v.limb);
  v.count = used < 1 ? 1 : used;
  return v;
}

// a := a * b + add; false when the result needs more than SumLimbs limbs.
bool MultiplyAdd(SumValue& a, const SumValue& b, uint64_t add) {
  uint64_t out[2 * SumLimbs] = {};
  out[0] = add;
  for (int i = 0; i < a.count; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < b.count; ++j) {
      const unsigned __int128 t = static_cast<unsigned __int128>(a.limb[i]) * b.limb[j] + out[i + j] + carry;
      out[i + j] = static_cast<uint64_t>(t);
      carry = static_cast<uint64_t>(t >> 64);
    }
    for (int k = i + b.count; carry != 0; ++k) {  // only the add may carry past a row
      out[k] += carry;
      carry = out[k] < carry ? 1 : 0;
    }
  }
  int count = a.count + b.count;
  while (count > 1 && out[count - 1] == 0) --count;
  if (count > SumLimbs) return false;
  std::memcpy(a.limb, out, sizeof a.limb);
  a.count = count;
  return true;
}

// |a - b| into a cell; false when it is 2^512 or more.
bool DifferenceToCell(const SumValue& a, const SumValue& b, BigNumber& out) {
  const SumValue* large = &a;
  const SumValue* small = &b;
  for (int i = SumLimbs - 1; i >= 0; --i) {
    if (a.limb[i] != b.limb[i]) {
      if (a.limb[i] < b.limb[i]) std::swap(large, small);
      break;
    }
  }
  uint64_t d[SumLimbs];
  uint64_t borrow = 0;
  for (int i = 0; i < SumLimbs; ++i) {
    const uint64_t s = small->limb[i] + borrow;
    borrow = (s < borrow || large->limb[i] < s) ? 1 : 0;
    d[i] = large->limb[i] - s;
  }
  if (d[8] != 0 || d[9] != 0) return false;
  limbs::Store(d, limbs::CellLimbs, out);
  return true;
}

// The cell of a (cut to 2^512 - 1 when larger).
void SumToCell(const SumValue& a, BigNumber& out) {
  if (a.count > limbs::CellLimbs) {
    uint64_t all[limbs::CellLimbs];
    std::memset(all, 0xFF, sizeof all);
    limbs::Store(all, limbs::CellLimbs, out);
    return;
  }
  limbs::Store(a.limb, limbs::CellLimbs, out);
}

}  // namespace

bool DivisorSum(const BigNumber& n, BigNumber& sigma, BigNumber& next, const FactorTable& factors,
                const ExponentTable& exponents) {
  const SumValue value = SumFromCell(n);
  SumValue s{};
  s.limb[0] = 1;
  s.count = 1;
  if (n.length == 2 && n.word[0] == 1) {
    sigma = n;
    next = U64ToCell(0);
    return true;
  }
  const int count = exponents.entry[0] < FactorCapacity ? exponents.entry[0] : FactorCapacity;
  for (int i = 1; i <= count; ++i) {
    const SumValue p = SumFromCell(factors.cell[i]);
    SumValue t{};  // 1 + p + .. + p^e, by t := t * p + 1
    t.limb[0] = 1;
    t.count = 1;
    for (int e = 0; e < exponents.entry[i]; ++e) {
      if (!MultiplyAdd(t, p, 1)) return false;
    }
    if (!MultiplyAdd(s, t, 0)) return false;
  }
  if (!DifferenceToCell(s, value, next)) return false;
  SumToCell(s, sigma);
  return true;
}
