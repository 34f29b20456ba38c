#pragma once
// The strong probable-prime test, on cells and on native 64-bit numbers, and the next prime.
#include <cstdint>

#include "bignum/big_number.h"

// Strong probable-prime test with `seedCount` table primes as bases (5 below 2^32, where it is
// exact; 1 to 100 above). Cost: one modular power per base.
bool IsProbablePrime(const BigNumber& n);
// n := the smallest probable prime above n (n unchanged when none lies below 2^512).
void NextPrime(BigNumber& n);

// With this many bases the 64-bit test is exact: a prime test, not a probable one.
constexpr int ExactBases64 = 12;

// Bases the test uses for n: `seedCount` cut to 1..100, but 5 below 2^32.
int ProbablePrimeBases(bool below2To32);

// IsProbablePrime for a 64-bit n with the first `bases` table primes as bases. Cost: at most
// 12 modular exponentiations (12 prime bases decide every n below 2^64).
bool IsProbablePrime64(uint64_t n, int bases);
