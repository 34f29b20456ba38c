#pragma once
// The divisor sum of a factorised number.
#include "bignum/big_number.h"
#include "factor/factor_tables.h"

// sigma := sigma(n), next := sigma(n) - n, from a complete factorisation of n (exact; sigma is
// cut to 2^B - 1 when only it does not fit). False when next would be 2^B or more (sigma and
// next are then unspecified; B = BigNumberBits()). Cost: one multiplication per prime and unit of exponent.
bool DivisorSum(const BigNumber& n, BigNumber& sigma, BigNumber& next, const FactorTable& factors,
                const ExponentTable& exponents);
