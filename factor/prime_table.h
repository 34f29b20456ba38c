#pragma once
// The first primes, for trial division and as the bases of the probable-prime test.
#include <cstdint>

constexpr uint16_t TrialPrimeCount = 1000;
extern const uint16_t PrimeTable[TrialPrimeCount];  // 2 .. 7919
