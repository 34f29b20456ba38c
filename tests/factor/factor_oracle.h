#pragma once
// Plain, word-by-word versions of the probable-prime test and the factor search, on the literal
// 16-bit arithmetic: the references the fast kernels are checked against.
#include <cstdint>
#include <functional>

#include "bignum/big_number.h"

// The strong test with the first `bases` table primes (exact double-width powers).
bool OracleIsProbablePrime(const BigNumber& n, int bases);

// The search as defined step by step: same contract as FindFactor, same parameters and poll.
// polls counts the calls of the poll.
uint16_t OracleFindFactor(const BigNumber& n, uint16_t& shift, BigNumber& factor, long& polls,
                          const std::function<bool()>& poll = {});

// Primality by trial division, for n below 2^40.
bool PlainIsPrime(uint64_t n);
