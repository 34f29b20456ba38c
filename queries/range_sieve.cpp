// The segmented sieve of a range of record numbers.
#include "queries/range_sieve.h"

#include <algorithm>

namespace {

// Numbers per segment: the marks fit a core's second-level cache.
constexpr int64_t SegmentSize = int64_t{1} << 18;

}  // namespace

RangeSieve::RangeSieve(int64_t low, int64_t high) : low_(low), high_(high) {
  uint32_t root = 1;
  while (static_cast<int64_t>(root + 1) * (root + 1) <= high) ++root;
  std::vector<bool> small(root + 1, false);
  for (uint32_t p = 2; p <= root; ++p) {
    if (small[p]) continue;
    basePrimes_.push_back(p);
    for (uint64_t q = uint64_t{p} * p; q <= root; q += p) small[q] = true;
  }
}

void RangeSieve::Sieve(int64_t first) {
  first_ = first;
  const int64_t last = std::min(first + SegmentSize - 1, high_);
  composite_.assign(static_cast<size_t>(last - first + 1), 0);
  for (const uint32_t p : basePrimes_) {
    const int64_t square = int64_t{p} * p;
    if (square > last) break;
    // The first multiple of p in the segment that is not p itself.
    int64_t m = std::max(square, (first + p - 1) / p * p);
    for (; m <= last; m += p) composite_[static_cast<size_t>(m - first)] = 1;
  }
  // 0 and 1 are not prime.
  for (int64_t n = first; n <= std::min<int64_t>(last, 1); ++n)
    composite_[static_cast<size_t>(n - first)] = 1;
}

bool RangeSieve::IsPrime(int64_t n) {
  if (first_ < 0 || n < first_ || n >= first_ + SegmentSize)
    Sieve(low_ + (n - low_) / SegmentSize * SegmentSize);
  return composite_[static_cast<size_t>(n - first_)] == 0;
}

int64_t RangeSieve::NextPrime(int64_t n) {
  for (int64_t m = std::max(n + 1, low_); m <= high_; ++m) {
    if (IsPrime(m)) return m;
  }
  return 0;
}
