#include "factor/fermat.h"

#include "bignum/limbs.h"
#include "factor/perfect_power.h"

namespace {

// Squares are rare modulo these: a value that is a square modulo all four passes with
// probability about 1/100 (12/64 * 16/63 * 21/65 * 6/11).
constexpr uint32_t Moduli[] = {64, 63, 65, 11};
constexpr int ModulusCount = sizeof(Moduli) / sizeof(Moduli[0]);

// x mod m for m < 2^32.
uint32_t Remainder(const BigNumber& x, uint32_t m) {
  limbs::u64 value[limbs::MaxCellLimbs];
  const int count = limbs::LoadAll(x, value);
  limbs::u64 r = 0;
  for (int i = count - 1; i >= 0; --i) limbs::Div128(r, value[i], m, r);
  return static_cast<uint32_t>(r);
}

bool IsSquareModulo(uint32_t r, uint32_t m) {
  for (uint32_t x = 0; x < m; ++x) {
    if (x * x % m == r) return true;
  }
  return false;
}

// square[k][r]: r is a square modulo Moduli[k].
struct SquareTables {
  bool square[ModulusCount][65] = {};
  SquareTables() {
    for (int k = 0; k < ModulusCount; ++k) {
      for (uint32_t r = 0; r < Moduli[k]; ++r) square[k][r] = IsSquareModulo(r, Moduli[k]);
    }
  }
};

}  // namespace

bool FermatFindFactor(const BigNumber& n, uint32_t steps, BigNumber& factor) {
  if ((n.word[0] & 1u) == 0 || steps == 0) return false;
  static const SquareTables tables;
  BigNumber a{};
  if (IntegerRoot(n, 2, a)) {  // a perfect square: its root is the factor
    if (CompareBig(a, SmallBig(1)) != BigLarger) return false;
    factor = a;
    return true;
  }
  if (!AddSmallBig(a, 1)) return false;
  // d = a^2 - n, kept with a's residues so that each step updates them by additions:
  // (a + 1)^2 - n = d + 2 a + 1.
  BigNumber square{};
  MultiplyBig(a, a, square);
  BigNumber d{};
  AbsDiffBig(square, n, d);
  uint32_t dr[ModulusCount], ar[ModulusCount];
  for (int k = 0; k < ModulusCount; ++k) {
    dr[k] = Remainder(d, Moduli[k]);
    ar[k] = Remainder(a, Moduli[k]);
  }
  for (uint32_t step = 0; step < steps; ++step) {
    bool maybe = true;
    for (int k = 0; k < ModulusCount && maybe; ++k) maybe = tables.square[k][dr[k]];
    BigNumber b{};
    if (maybe && IntegerRoot(d, 2, b)) {
      // n = (a - b)(a + b); a - b > 1 unless n is prime.
      BigNumber f{};
      AbsDiffBig(a, b, f);
      if (CompareBig(f, SmallBig(1)) == BigLarger && CompareBig(f, n) == BigSmaller) {
        factor = f;
        return true;
      }
      return false;
    }
    // d += 2 a + 1, a += 1.
    BigNumber twice = a;
    if (!AddBig(twice, a, twice) || !AddSmallBig(twice, 1) || !AddBig(d, twice, d) || !AddSmallBig(a, 1)) {
      return false;
    }
    for (int k = 0; k < ModulusCount; ++k) {
      dr[k] = (dr[k] + 2 * ar[k] + 1) % Moduli[k];
      ar[k] = (ar[k] + 1) % Moduli[k];
    }
  }
  return false;
}
