#pragma once
// The settings of the factoring that its caller gives (the p screen's, in the program): the
// bases of the probable-prime test and the factor search's shifts, start value and gcd period.
#include <cstdint>

constexpr uint16_t DefaultSeedCount = 20;

struct FactorSettings {
  uint16_t seedCount = DefaultSeedCount;  // bases of the strong test from 2^64 up (1 to 100)
  uint16_t initialShift = 1;              // c of the factor search's first attempt
  uint16_t initialValue = 3;              // start value of every attempt
  uint16_t gcdPeriod = 5;                 // steps per gcd (0 counts as 1)
  uint16_t shiftBound = 5;                // last shift the factor search tries
};
