#pragma once
// The primes of a range of record numbers by a segmented sieve of Eratosthenes: the s command
// asks of every number of its range whether it is prime, and walks the range's primes for the
// negative list, in increasing order.
#include <cstdint>
#include <vector>

class RangeSieve {
 public:
  // The numbers low..high, 0 <= low, high < 2^32 (an empty range when high < low).
  RangeSieve(int64_t low, int64_t high);
  // Whether n (low <= n <= high) is prime. Cheapest when n does not decrease from call to call:
  // each segment of the range is sieved once. Cost: about (segment + its primes) / segment per n.
  bool IsPrime(int64_t n);
  // The smallest prime p with n < p <= high, or 0 when there is none. Same cost.
  int64_t NextPrime(int64_t n);

 private:
  void Sieve(int64_t first);  // the segment that begins at `first`

  const int64_t low_;
  const int64_t high_;
  std::vector<uint32_t> basePrimes_;  // every prime up to sqrt(high)
  std::vector<uint8_t> composite_;    // of the numbers first_ .. first_ + size - 1
  int64_t first_ = -1;                // the segment sieved (-1: none yet)
};
