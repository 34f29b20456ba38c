#pragma once
// The elliptic curve method for numbers of one to three limbs on the calling thread: Suyama's
// curves in Montgomery's form, stage one by the ladder over the prime powers to B1 from a
// normalised point, stage two by baby and giant steps of 210 to B2. Made for the cofactors of
// 15 to 45 digits, where a curve takes microseconds and a pool of threads would cost more than
// it saves.
#include <cstdint>
#include <functional>

#include "bignum/big_number.h"

struct SmallEcmLevel {
  uint32_t b1;      // stage one's bound, 2 .. 10^6
  uint32_t b2;      // stage two's bound (no stage two when b2 <= b1), at most 10^8
  uint32_t curves;  // curves to run
};

// Runs the curves firstCurve .. firstCurve + level.curves - 1 of n until one finds a factor:
// FactorComplete with 1 < factor < n (not necessarily prime), the first curve's that found one;
// FactorFailed when none did; FactorInterrupted when `poll` (asked between curves, and about every
// millisecond inside a curve of B1 above 10^4; empty: never)
// answered true. Curve i is Suyama's curve for a sigma fixed by i alone, so every run gives the
// same factor. Precondition: n odd, below 2^192, with no prime factor below 7.
// Cost: about 10 products a bit of the prime-power product (1.44 b1 bits) and 2 products a
// prime in (b1, b2] per curve; a product takes a few nanoseconds on one and two limbs.
uint16_t SmallEcmFindFactor(const BigNumber& n, const SmallEcmLevel& level, uint64_t firstCurve,
                            const std::function<bool()>& poll, BigNumber& factor);
