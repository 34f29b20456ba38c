#pragma once
// Trial division by the prime table, with the native 64-bit path.
#include <cstdint>

#include "bignum/big_number.h"
#include "factor/factor_tables.h"

// Divides n (>= 1) by the table primes, appending each found prime with its exponent to the
// tables (count set by the caller); true when the factorisation is complete, otherwise n is
// the cofactor left (above 7919^2, no table prime in it). Cost: up to 1000 short divisions.
bool TrialDivide(BigNumber& n, FactorTable& factors, ExponentTable& exponents);

// Appends prime with exponent to the tables; false (nothing written) when they are full.
bool AppendFactor(const BigNumber& prime, uint16_t exponent, FactorTable& factors, ExponentTable& exponents);

// TrialDivide for a cofactor below 2^64, from table entry `first` on (the primes before it
// are known not to divide n). Returns true when complete; n is the cofactor left.
// Cost: two multiplications per table prime.
bool TrialDivide64(uint64_t& n, int first, FactorTable& factors, ExponentTable& exponents);
