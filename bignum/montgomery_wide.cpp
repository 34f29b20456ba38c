// The Montgomery kernels past eight limbs, one copy for every size from 9 to 64 limbs: the
// loops run to the modulus's own limb count, so a modulus of 11 limbs costs 11 limbs' work
// whatever the residue type holds. The carry-chain kernels where the processor has them,
// else the portable ones, the bodies of the fixed sizes' rows and the loose squares' columns.
#include "bignum/montgomery.h"
#include "bignum/montgomery_adx.h"

namespace montgomery::kernel {

void MultiplyWide(const u64* a, const u64* b, const u64* n, u64 inverse, u64* out, int size) {
  if (adx::Enabled()) return adx::MultiplyWide(a, b, n, inverse, out, size);
  // The moduli of 1024 and 2048 bits fill their residues: the rows unrolled at compile time.
  if (size == 16) return MultiplyRows(a, b, n, inverse, out, Fixed<16>{});
  if (size == 32) return MultiplyRows(a, b, n, inverse, out, Fixed<32>{});
  MultiplyRows(a, b, n, inverse, out, size);
}

void SquareWide(const u64* a, const u64* n, u64 inverse, u64* out, int size) {
  if (adx::Enabled()) return adx::SquareWide(a, n, inverse, out, size);
  u64 t[limbs::MaxCellLimbs];
  u64 top;
  SquareColumns(a, n, inverse, t, top, size);
  SubtractOnceBelow(t, top, n, out, size);
}

}  // namespace montgomery::kernel
