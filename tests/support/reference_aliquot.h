#pragma once
// The aliquot arithmetic of small numbers by plain trial division: the truth the chain code is
// checked against, independent of its factoring.
#include <cstdint>

// s(n) = sigma(n) - n, the sum of n's divisors below n (s(1) = 0). Cost: sqrt(n) divisions.
inline uint64_t ProperDivisorSum(uint64_t n) {
  uint64_t sum = n > 1 ? 1 : 0;
  for (uint64_t d = 2; d * d <= n; ++d) {
    if (n % d != 0) continue;
    sum += d;
    if (d != n / d) sum += n / d;
  }
  return sum;
}
