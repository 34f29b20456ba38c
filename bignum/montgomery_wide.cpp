// The Montgomery kernels past eight limbs, one copy for every size from 9 to 64 limbs: the
// loops run to the modulus's own limb count, so a modulus of 11 limbs costs 11 limbs' work
// whatever the residue type holds.
#include <algorithm>

#include "bignum/montgomery.h"
#include "bignum/montgomery_adx.h"

namespace montgomery::kernel {

void MultiplyWide(const u64* a, const u64* b, const u64* n, u64 inverse, u64* out, int size) {
  if (adx::Enabled()) return adx::MultiplyWide(a, b, n, inverse, out, size);
  // The moduli of 1024 and 2048 bits fill their residues: the rows unrolled at compile time.
  if (size == 16) return MultiplyRows<16>(a, b, n, inverse, out);
  if (size == 32) return MultiplyRows<32>(a, b, n, inverse, out);
  // Operand scanning, row by row: t += a b[i], then t += m n with m clearing the low limb, and
  // t shifted down one limb; t stays below 2n.
  u64 t[limbs::MaxCellLimbs + 2];
  std::fill(t, t + size + 2, u64{0});
  for (int i = 0; i < size; ++i) {
    const u64 bi = b[i];
    u64 carry = 0;
#pragma GCC unroll 4
    for (int j = 0; j < size; ++j) {
      const u128 p = static_cast<u128>(a[j]) * bi + t[j] + carry;
      t[j] = static_cast<u64>(p);
      carry = static_cast<u64>(p >> 64);
    }
    u128 s = static_cast<u128>(t[size]) + carry;
    t[size] = static_cast<u64>(s);
    t[size + 1] = static_cast<u64>(s >> 64);
    const u64 m = t[0] * inverse;
    u128 p = static_cast<u128>(m) * n[0] + t[0];
    carry = static_cast<u64>(p >> 64);
#pragma GCC unroll 4
    for (int j = 1; j < size; ++j) {
      p = static_cast<u128>(m) * n[j] + t[j] + carry;
      t[j - 1] = static_cast<u64>(p);
      carry = static_cast<u64>(p >> 64);
    }
    s = static_cast<u128>(t[size]) + carry;
    t[size - 1] = static_cast<u64>(s);
    t[size] = t[size + 1] + static_cast<u64>(s >> 64);
  }
  SubtractOnceBelowWide(t, t[size], n, out, size);
}

void SquareWide(const u64* a, const u64* n, u64 inverse, u64* out, int size) {
  if (adx::Enabled()) return adx::SquareWide(a, n, inverse, out, size);
  // Product scanning, column by column, each cross product formed once and doubled, the
  // reduction multiples summed into the same columns.
  u64 m[limbs::MaxCellLimbs];
  u64 t[limbs::MaxCellLimbs];
  u64 c0 = 0, c1 = 0, c2 = 0;
  for (int i = 0; i < 2 * size - 1; ++i) {
    const int lo = i < size ? 0 : i - size + 1;
    const int crossEnd = (i + 1) / 2;  // j < i - j
    u64 d0 = 0, d1 = 0, d2 = 0;
#pragma GCC unroll 4
    for (int j = lo; j < crossEnd; ++j) Accumulate(d0, d1, d2, a[j], a[i - j]);
    unsigned char k = AddCarry(0, c0, d0, c0);
    k = AddCarry(k, c1, d1, c1);
    AddCarry(k, c2, d2, c2);
    k = AddCarry(0, c0, d0, c0);
    k = AddCarry(k, c1, d1, c1);
    AddCarry(k, c2, d2, c2);
    if (i % 2 == 0) Accumulate(c0, c1, c2, a[i / 2], a[i / 2]);
    const int mEnd = std::min(i, size);
#pragma GCC unroll 4
    for (int j = lo; j < mEnd; ++j) Accumulate(c0, c1, c2, m[j], n[i - j]);
    if (i < size) {
      m[i] = c0 * inverse;
      Accumulate(c0, c1, c2, m[i], n[0]);
    } else {
      t[i - size] = c0;
    }
    NextColumn(c0, c1, c2);
  }
  t[size - 1] = c0;
  SubtractOnceBelowWide(t, c1, n, out, size);
}

}  // namespace montgomery::kernel
