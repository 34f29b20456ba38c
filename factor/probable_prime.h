#pragma once
// The primality test, on cells and on native 64-bit numbers, and the next prime.
#include <cstdint>

#include "bignum/big_number.h"
#include "factor/factor_settings.h"

// Primality test: exact below 2^64; from 2^64 up the strong test with `seedCount` table primes
// as bases (cut to 1 .. 100) and the strong Lucas test (Baillie-PSW). Cost: one modular power
// per base, and from 2^64 up about 3.5 modular products per bit more.
bool IsProbablePrime(const BigNumber& n, int seedCount = DefaultSeedCount);
// n := the smallest probable prime above n (n unchanged when none lies below 2^512), by the
// same test.
void NextPrime(BigNumber& n, int seedCount = DefaultSeedCount);

// Bases of the strong test from 2^64 up: `seedCount` cut to 1..100 (the strong Lucas test
// follows them).
int ProbablePrimeBases(int seedCount);

// Primality of a 64-bit n, exactly: the strong test to at most seven bases that together
// expose every composite below 2^64. Cost: at most 7 modular exponentiations.
bool IsPrime64(uint64_t n);
