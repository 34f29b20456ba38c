// PowModBig: Montgomery exponentiation for odd moduli (the run-time context up to eight limbs,
// the field of the modulus's size past them), a double-width product with division for even
// ones; exact for every modulus below 2^B.
#include <algorithm>
#include <type_traits>

#include "bignum/big_number.h"
#include "bignum/field.h"
#include "bignum/limbs.h"
#include "bignum/modular.h"

using limbs::CellLimbs;
using limbs::MaxCellLimbs;
using limbs::u128;
using limbs::u64;

namespace {

// b := base mod m for base of `width` limbs, m of mn limbs (b gets mn limbs).
void Reduce(const u64* base, int width, const u64* m, int mn, u64* b) {
  const int vn = limbs::Significant(base, width);
  for (int i = 0; i < mn; ++i) b[i] = 0;
  if (vn >= mn) {
    limbs::DivModN(base, vn, m, mn, nullptr, b);
  } else {
    for (int i = 0; i < vn; ++i) b[i] = base[i];
  }
}

// r := base^e mod m by left-to-right binary exponentiation with full products (m even, >= 2).
void PowModEven(const u64* base, int width, const u64* e, int eBits, const u64* m, int mn, u64* r) {
  u64 b[MaxCellLimbs];
  u64 x[MaxCellLimbs];
  Reduce(base, width, m, mn, b);
  for (int i = 0; i < mn; ++i) x[i] = b[i];
  u64 wide[2 * MaxCellLimbs];
  auto mulMod = [&](const u64* p, const u64* q) {
    if (mn == 1) {
      u128 t = static_cast<u128>(p[0]) * q[0];
      u64 rem;
      limbs::Div128(static_cast<u64>(t >> 64), static_cast<u64>(t), m[0], rem);
      x[0] = rem;
      return;
    }
    limbs::MulN(wide, p, mn, q, mn);
    limbs::DivModN(wide, 2 * mn, m, mn, nullptr, x);
  };
  for (int bit = eBits - 2; bit >= 0; --bit) {
    mulMod(x, x);
    if ((e[bit / 64] >> (bit % 64)) & 1) mulMod(b, x);
  }
  for (int i = 0; i < width; ++i) r[i] = i < mn ? x[i] : 0;
}

// r := base^e mod m for an odd m past eight limbs, on its field. Cost: one square per exponent
// bit and one product per four.
void PowModWide(const BigNumber& modulus, const u64* base, int width, const u64* e, int eBits, u64* r) {
  montgomery::WithField(modulus, montgomery::Policy::Exact, [&](const auto& f) {
    using Value = typename std::decay_t<decltype(f)>::Value;
    constexpr int N = std::decay_t<decltype(f)>::Limbs;
    Value plain{};
    Reduce(base, width, f.m.n.limb, f.m.size, plain.limb);
    const Value x = montgomery::FromForm(f.m, montgomery::Power(f, montgomery::ToForm(f.m, plain), e, eBits));
    for (int i = 0; i < width; ++i) r[i] = i < N ? x.limb[i] : 0;
  });
}

}  // namespace

void PowModBig(const BigNumber& base, const BigNumber& exponent, const BigNumber& modulus,
               BigNumber& result) {
  const int width =
      std::max({CellLimbs, limbs::LimbCount(base), limbs::LimbCount(exponent), limbs::LimbCount(modulus)});
  u64 b[MaxCellLimbs];
  u64 e[MaxCellLimbs];
  u64 m[MaxCellLimbs];
  limbs::LoadAll(base, b, width);
  int eBits = limbs::BitLength(e, limbs::LoadAll(exponent, e, width));
  int mn = limbs::LoadAll(modulus, m, width);
  if (eBits == 0) {  // x^0 = 1, even modulo 1
    result = SmallBig(1);
    return;
  }
  if (limbs::CompareN(b, m, width) == 0) {
    result = SmallBig(0);
    return;
  }
  if (eBits == 1) {  // the base itself, unreduced
    limbs::Store(b, width, result);
    return;
  }
  if (mn == 0 || (mn == 1 && m[0] == 1)) {  // a remainder by 0 is 0
    result = SmallBig(0);
    return;
  }
  u64 r[MaxCellLimbs];
  if ((m[0] & 1) != 0) {
    if (mn > CellLimbs) {
      PowModWide(modulus, b, width, e, eBits, r);
      limbs::Store(r, width, result);
      return;
    }
    ModContext context;
    ModSetup(context, modulus);
    ModResidue x;
    if (base.high.Empty()) {
      ModToForm(context, base, x);
    } else {  // the context reads the cell's 512 bits in place
      BigNumber reduced;
      Reduce(b, width, m, mn, r);
      limbs::Store(r, mn, reduced);
      ModToForm(context, reduced, x);
    }
    ModPow(context, x, exponent, x);
    ModFromForm(context, x, result);
    return;
  }
  PowModEven(b, width, e, eBits, m, mn, r);
  limbs::Store(r, width, result);
}
