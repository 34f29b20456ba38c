#pragma once
// Pollard's P-1: a prime p of n whose p - 1 has every prime power below B1 and at most one
// prime in (B1, B2] divides 3^(k q) - 1 for k the product of the prime powers to B1.
#include <cstdint>

#include "bignum/big_number.h"
#include "factor/factor_control.h"

// FactorComplete with 1 < factor < n (not necessarily prime); FactorInterrupted when
// control.poll (called every few thousand products) answered true; FactorFailed when neither
// stage found one, or both found every prime of n at once. Precondition: n odd, n >= 5.
// Cost: about 1.44 b1 squares in stage one, two products per prime in (b1, b2] in stage two.
uint16_t PMinus1FindFactor(const BigNumber& n, uint64_t b1, uint64_t b2, const FactorControl& control,
                           BigNumber& factor);
