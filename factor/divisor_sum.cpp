// DivisorSum: sigma(n) as the product of 1 + p + .. + p^e over the prime powers of the tables,
// formed exactly in two limbs more than the limit (sigma(n) < 2^(B + 4) for every n below 2^B),
// so that a sum sigma(n) - n of 2^B or more is reported instead of being cut.
#include "factor/divisor_sum.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "bignum/limbs.h"

namespace {

constexpr int SumLimbs = limbs::MaxCellLimbs + 2;

// A value of at most SumLimbs limbs; limbs at and above `count` are not read.
struct SumValue {
  uint64_t limb[SumLimbs];
  int count;  // limbs in use, at least 1
};

SumValue SumFromCell(const BigNumber& n) {
  SumValue v;
  const int used = limbs::LoadAll(n, v.limb);
  v.count = used < 1 ? 1 : used;
  return v;
}

SumValue SumOne() {
  SumValue v;
  v.limb[0] = 1;
  v.count = 1;
  return v;
}

// a := a * b + add; false when the result needs more than `most` limbs.
bool MultiplyAdd(SumValue& a, const SumValue& b, uint64_t add, int most) {
  uint64_t out[2 * SumLimbs];
  const int width = a.count + b.count;
  std::fill(out, out + width, uint64_t{0});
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
  int count = width;
  while (count > 1 && out[count - 1] == 0) --count;
  if (count > most) return false;
  std::memcpy(a.limb, out, sizeof(uint64_t) * static_cast<size_t>(count));
  a.count = count;
  return true;
}

// |a - b| into a cell; false when it is 2^B or more.
bool DifferenceToCell(const SumValue& a, const SumValue& b, BigNumber& out) {
  const int width = std::max(a.count, b.count);
  auto limb = [](const SumValue& v, int i) { return i < v.count ? v.limb[i] : uint64_t{0}; };
  const SumValue* large = &a;
  const SumValue* small = &b;
  for (int i = width - 1; i >= 0; --i) {
    if (limb(a, i) != limb(b, i)) {
      if (limb(a, i) < limb(b, i)) std::swap(large, small);
      break;
    }
  }
  uint64_t d[SumLimbs];
  uint64_t borrow = 0;
  for (int i = 0; i < width; ++i) {
    const uint64_t s = limb(*small, i) + borrow;
    borrow = (s < borrow || limb(*large, i) < s) ? 1 : 0;
    d[i] = limb(*large, i) - s;
  }
  if (limbs::BitLength(d, width) > BigNumberBits()) return false;
  limbs::Store(d, width, out);
  return true;
}

// The cell of a (cut to 2^B - 1 when larger).
void SumToCell(const SumValue& a, BigNumber& out) {
  const int limit = limbs::LimitLimbs();
  if (limbs::BitLength(a.limb, a.count) > BigNumberBits()) {
    uint64_t all[limbs::MaxCellLimbs];
    std::memset(all, 0xFF, sizeof all);
    limbs::Store(all, limit, out);
    return;
  }
  limbs::Store(a.limb, a.count, out);
}

}  // namespace

bool DivisorSum(const BigNumber& n, BigNumber& sigma, BigNumber& next, const FactorTable& factors,
                const ExponentTable& exponents) {
  const SumValue value = SumFromCell(n);
  const int most = limbs::LimitLimbs() + 2;
  SumValue s = SumOne();
  if (n.length == 2 && n.word[0] == 1) {
    sigma = n;
    next = U64ToCell(0);
    return true;
  }
  const int count = exponents.entry[0] < FactorCapacity ? exponents.entry[0] : FactorCapacity;
  for (int i = 1; i <= count; ++i) {
    const SumValue p = SumFromCell(factors.cell[i]);
    SumValue t = SumOne();  // 1 + p + .. + p^e, by t := t * p + 1
    for (int e = 0; e < exponents.entry[i]; ++e) {
      if (!MultiplyAdd(t, p, 1, most)) return false;
    }
    if (!MultiplyAdd(s, t, 0, most)) return false;
  }
  if (!DifferenceToCell(s, value, next)) return false;
  SumToCell(s, sigma);
  return true;
}
