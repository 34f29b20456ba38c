#pragma once
// The self-initialising quadratic sieve: splits a composite of about 30 to 100 digits.
#include <cstdint>

#include "bignum/big_number.h"
#include "factor/factor_control.h"

// A factor 1 < factor < n of n: FactorComplete with `factor` set, FactorInterrupted when
// control.poll answered true (within about 0.1 s), FactorFailed when the sieve gave up (n out
// of range, or no dependency split it after several rounds). Preconditions: n odd, composite,
// not a perfect power, without prime factors below 8000, below about 2^400. The factor found
// is the same for every control.threads. Cost: from milliseconds at 30 digits to hours at 100.
uint16_t SiqsFindFactor(const BigNumber& n, const FactorControl& control, BigNumber& factor);
