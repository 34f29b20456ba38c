#pragma once
// The sieve with parameters given and what it did: for benchmarks that tune the table.
#include <cstdint>

#include "bignum/big_number.h"
#include "factor/factor_control.h"
#include "factor/siqs/parameters.h"

namespace siqs {

struct SiqsStatistics {
  uint32_t multiplier = 0;
  uint32_t baseSize = 0;
  uint32_t largestPrime = 0;
  uint64_t relations = 0;    // relations of the last round left after dropping lone large primes
  uint64_t stored = 0;       // relations kept in all, partials without partners included
  uint64_t storedBytes = 0;  // the memory they take
  uint64_t fulls = 0;
  uint64_t cycles = 0;
  uint64_t entries = 0;     // a values sieved
  uint64_t matrixRows = 0;  // rows left for the dense stage
  int rounds = 0;
  double sieveSeconds = 0;    // wall time collecting relations
  double algebraSeconds = 0;  // wall time filtering and eliminating
};

// Decimal digits of n, as the table is indexed.
int SiqsDigits(const BigNumber& n);

// SiqsFindFactor with `parameters` instead of the table's; `statistics` (may be null) receives
// the run's figures.
uint16_t SiqsRun(const BigNumber& n, const FactorControl& control, const SiqsParameters& parameters,
                 BigNumber& factor, SiqsStatistics* statistics);

}  // namespace siqs
