#pragma once
// The Montgomery kernels past eight limbs on the processor's two carry chains: mulx forms a
// limb product without touching the flags, adcx carries through CF and adox through OF, so a
// row adds a b[i] into t with both halves of every product on their own chain. x86-64 with
// BMI2 and ADX only, found at run time; elsewhere the portable kernels of montgomery_wide.cpp.
#include "bignum/limbs.h"

namespace montgomery::adx {

using limbs::u64;

// This processor runs the kernels (asked once).
bool Supported();
// Whether MultiplyWide and SquareWide take these kernels: on where supported. Off forces the
// portable ones (to compare the two on one machine); on where not supported stays off. Set it
// before any thread uses the kernels.
bool Enabled();
void Enable(bool on);

// out := a b / R mod n and a a / R mod n for R = 2^(64 size), a, b < n, n odd of `size` limbs
// (9..64), inverse = -n^-1 mod 2^64; out may be a or b. Only where Supported().
void MultiplyWide(const u64* a, const u64* b, const u64* n, u64 inverse, u64* out, int size);
void SquareWide(const u64* a, const u64* n, u64 inverse, u64* out, int size);

}  // namespace montgomery::adx
