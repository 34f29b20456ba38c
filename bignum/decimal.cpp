// Decimal conversion in chunks of 19 digits (the largest power of ten below 2^64).
#include "bignum/decimal.h"

#include <algorithm>
#include <cstring>

#include "bignum/limbs.h"

using limbs::CellLimbs;
using limbs::MaxCellLimbs;
using limbs::u128;
using limbs::u64;

namespace {
constexpr u64 ChunkBase = 10000000000000000000ull;  // 10^19
constexpr int ChunkDigits = 19;
}  // namespace

std::string BigToDecimal(const BigNumber& n) {
  if (n.length == 0 || n.length > 2 * BigWords + 8 * n.high.Count()) return "";  // a malformed cell
  u64 x[MaxCellLimbs];
  int s = limbs::LoadAll(n, x, std::max(CellLimbs, limbs::LimbCount(n)));
  char digits[ChunkDigits * (MaxCellLimbs + 1)];
  int count = 0;  // digits produced, least significant first
  do {
    u64 rem = 0;
    for (int i = s - 1; i >= 0; --i) x[i] = limbs::Div128(rem, x[i], ChunkBase, rem);
    s = limbs::Significant(x, s);
    for (int i = 0; i < ChunkDigits && (s > 0 || rem != 0); ++i) {
      digits[count++] = static_cast<char>('0' + rem % 10);
      rem /= 10;
    }
  } while (s > 0);
  if (count == 0) return "0";
  std::string text(count, '0');
  for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
  return text;
}

bool DecimalToBig(std::string_view text, BigNumber& n) {
  size_t pos = 0;
  // Leading zeros carry no value; only the run of digits that follows counts.
  while (pos < text.size() && text[pos] == '0') ++pos;
  size_t end = pos;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  u64 x[MaxCellLimbs + 1];
  x[0] = 0;  // limbs from s on are written before they are read
  int s = 0;
  while (pos < end) {
    size_t take = (end - pos) % ChunkDigits;
    if (take == 0) take = ChunkDigits;
    u64 chunk = 0;
    u64 scale = 1;
    for (size_t i = 0; i < take; ++i) {
      chunk = chunk * 10 + static_cast<u64>(text[pos + i] - '0');
      scale *= 10;
    }
    pos += take;
    // x := x * scale + chunk
    u64 carry = chunk;
    for (int i = 0; i < s; ++i) {
      u128 p = static_cast<u128>(x[i]) * scale + carry;
      x[i] = static_cast<u64>(p);
      carry = static_cast<u64>(p >> 64);
    }
    if (carry != 0) {
      if (s == limbs::LimitLimbs()) return false;
      x[s++] = carry;
    }
  }
  if (limbs::BitLength(x, s) > BigNumberBits()) return false;
  limbs::Store(x, s, n);
  return true;
}
