// PowModBig: Montgomery exponentiation for odd moduli, a double-width product with division
// for even ones; exact for every modulus below 2^512.
#include "bignum/big_number.h"
#include "bignum/limbs.h"
#include "bignum/modular.h"

using limbs::CellLimbs;
using limbs::u128;
using limbs::u64;

namespace {

// r := base^e mod m by left-to-right binary exponentiation with full products (m even, >= 2).
void PowModEven(const u64* base, const u64* e, int eBits, const u64* m, int mn, u64* r) {
  u64 b[CellLimbs] = {};
  u64 x[CellLimbs] = {};
  {
    u64 v[CellLimbs];
    for (int i = 0; i < CellLimbs; ++i) v[i] = base[i];
    int vn = limbs::Significant(v, CellLimbs);
    if (vn >= mn) {
      limbs::DivModN(v, vn, m, mn, nullptr, b);
    } else {
      for (int i = 0; i < vn; ++i) b[i] = v[i];
    }
  }
  for (int i = 0; i < mn; ++i) x[i] = b[i];
  u64 wide[2 * CellLimbs];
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
  for (int i = 0; i < CellLimbs; ++i) r[i] = i < mn ? x[i] : 0;
}

}  // namespace

void PowModBig(const BigNumber& base, const BigNumber& exponent, const BigNumber& modulus,
               BigNumber& result) {
  u64 b[CellLimbs];
  u64 e[CellLimbs];
  u64 m[CellLimbs];
  limbs::Load(base, b);
  int eBits = limbs::BitLength(e, limbs::Load(exponent, e));
  int mn = limbs::Load(modulus, m);
  if (eBits == 0) {  // x^0 = 1, even modulo 1
    result = SmallBig(1);
    return;
  }
  if (limbs::CompareN(b, m, CellLimbs) == 0) {
    result = SmallBig(0);
    return;
  }
  if (eBits == 1) {  // the base itself, unreduced
    limbs::Store(b, CellLimbs, result);
    return;
  }
  if (mn == 0 || (mn == 1 && m[0] == 1)) {  // a remainder by 0 is 0
    result = SmallBig(0);
    return;
  }
  u64 r[CellLimbs];
  if ((m[0] & 1) != 0) {
    ModContext context;
    ModSetup(context, modulus);
    ModResidue x;
    ModToForm(context, base, x);
    ModPow(context, x, exponent, x);
    ModFromForm(context, x, result);
    return;
  }
  PowModEven(b, e, eBits, m, mn, r);
  limbs::Store(r, CellLimbs, result);
}
