#pragma once
// Trial division by the prime table, with the native 64-bit path; TrialDivide itself is
// declared in factorise.h.
#include <cstdint>

#include "factor/factorise.h"

// Appends prime with exponent to the tables; false (nothing written) when they are full.
bool AppendFactor(const BigNumber& prime, uint16_t exponent, FactorTable& factors, ExponentTable& exponents);

// TrialDivide for a cofactor below 2^64, from table entry `first` on (the primes before it
// are known not to divide n). Returns true when complete; n is the cofactor left.
// Cost: two multiplications per table prime.
bool TrialDivide64(uint64_t& n, int first, FactorTable& factors, ExponentTable& exponents);
