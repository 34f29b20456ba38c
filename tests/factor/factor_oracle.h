#pragma once
// Plain, word-by-word versions of the probable-prime test and the factor search, on the literal
// 16-bit arithmetic: the references the fast kernels are checked against.
#include <cstdint>
#include <functional>

#include "bignum/big_number.h"

// The strong test with the first `bases` table primes (exact double-width powers).
bool OracleIsProbablePrime(const BigNumber& n, int bases);

// The strong Lucas test with Selfridge's parameters for odd n >= 3, written as the textbook has
// it: U and V together, halving on the odd bits, the Jacobi symbol by the binary algorithm.
bool OracleStrongLucas(const BigNumber& n);

// The factoring's primality test as it is meant to be: primality below 2^64 (the first five
// primes as bases decide it below 2.1e12, the first twelve below 3.1e23), above it the first `seedCount` (1
// to 100) table primes as bases and the strong Lucas test.
bool OracleProbablePrimeTest(const BigNumber& n, int seedCount);

// The search as defined step by step: same contract as FindFactor, same parameters and poll.
// polls counts the calls of the poll.
uint16_t OracleFindFactor(const BigNumber& n, uint16_t& shift, BigNumber& factor, long& polls,
                          const std::function<bool()>& poll = {});

// Primality by trial division, for n below 2^40.
bool PlainIsPrime(uint64_t n);
