// The sieve of one polynomial: the setup shared by every worker, the buckets of the primes above
// a block filled once per polynomial, and the blocks sieved one after the other.
#include "factor/siqs/sieve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bignum/checked.h"
#include "platform/cpu_features.h"

namespace siqs {
namespace {

// Primes below this are not sieved: they hit too often for their small logarithms.
constexpr uint32_t SmallPrimeLimit = 64;

// Where a hit at `position` goes: the position itself inside the block, past it one of 64 spare
// bytes after the block, so that the misses do not queue on one byte's read-modify-write chain.
// L is a multiple of 64, so L + (position mod 64) <= position from L on: a minimum, which the
// compiler leaves without a branch (a branch here is mispredicted about every other time).
inline uint32_t InBlockOrSpare(uint32_t position) {
  return std::min(position, uint32_t{BlockBytes} + (position & 63));
}
// p when the position is inside the block, else 0, without a branch.
inline uint32_t StepIfIn(uint32_t position, uint32_t p) {
  return p & (0u - (position < uint32_t{BlockBytes}));
}

}  // namespace

double TargetLog2OfA(const SieveContext& c) {
  return 0.5 * (Log2(c.kN) + 1.0) - std::log2(static_cast<double>(c.halfInterval));
}

void SetupSieve(SieveContext& c, const SiqsParameters& parameters, int vectors) {
  const int offered = HasAvx512() ? 2 : HasAvx2() ? 1 : 0;
  c.vectors = vectors < 0 ? offered : std::min(vectors, offered);
  const uint32_t size = static_cast<uint32_t>(c.base.prime.size());
  c.blocks = std::clamp(parameters.blocks, 1, 255);  // a block number and a hit count fit in a byte
  c.halfInterval = static_cast<uint32_t>(c.blocks) * BlockBytes / 2;
  const double pmax = c.base.prime[size - 1];
  // |Q(x) / a| is at most M sqrt(kN / 2) over the interval.
  const double logQ = std::log2(static_cast<double>(c.halfInterval)) + 0.5 * Log2(c.kN) - 0.5;
  c.smallEnd = 2;
  double smallShare = 1.0;  // the average power of 2 in a value, never sieved
  while (c.smallEnd < size && c.base.prime[c.smallEnd] < SmallPrimeLimit) {
    const double p = c.base.prime[c.smallEnd];
    smallShare += (c.base.root[c.smallEnd] == 0 ? 1.0 : 2.0) * std::log2(p) / (p - 1);
    ++c.smallEnd;
  }
  c.tierStart[0] = c.smallEnd;
  for (int t = 0; t < 4; ++t) {
    if (t > 0) c.tierStart[t] = c.tierStart[t - 1];
    while (c.tierStart[t] < size && c.base.prime[c.tierStart[t]] < (uint32_t{BlockBytes} >> (3 - t))) {
      ++c.tierStart[t];
    }
  }
  const uint32_t interval = 2 * c.halfInterval;
  // Primes above a block are sieved directly, block by block, when the interval has at most
  // two blocks; for longer intervals buckets filled once per polynomial pay more.
  const uint32_t directLimit = interval <= 2 * uint32_t{BlockBytes} && c.vectors < 2 ? interval : BlockBytes;
  c.largeStart = c.tierStart[3];
  while (c.largeStart < size && c.base.prime[c.largeStart] < directLimit) ++c.largeStart;
  c.wideStart = c.largeStart;
  while (c.wideStart < size && c.base.prime[c.wideStart] < interval) ++c.wideStart;
  // Logarithms scaled so that a full value is about 100: the threshold then stays below 128.
  const double scale = std::min(2.0, 100.0 / logQ);
  c.reciprocal.assign(size, 0);
  for (uint32_t i = 2; i < size; ++i) c.reciprocal[i] = ~uint64_t{0} / c.base.prime[i];
  c.realEnd = 2;
  while (c.realEnd < size && c.base.prime[c.realEnd] < (uint32_t{1} << 26)) ++c.realEnd;
  c.primeReal.assign(size, 1.0);
  c.primeInverse.assign(size, 1.0);
  c.halfIntervalMod.assign(size, 0.0);
  for (uint32_t i = 2; i < c.realEnd; ++i) {
    c.primeReal[i] = c.base.prime[i];
    c.primeInverse[i] = 1.0 / c.primeReal[i];
    c.halfIntervalMod[i] = c.halfInterval % c.base.prime[i];
  }
  c.logp.assign(size, 0);
  for (uint32_t i = 2; i < size; ++i) {
    const long v = std::lround(std::log2(static_cast<double>(c.base.prime[i])) * scale);
    c.logp[i] = static_cast<uint8_t>(std::clamp<long>(v, 1, 255));
  }
  c.logRunStart.clear();
  for (uint32_t i = c.largeStart; i < size; ++i) {
    if (i == c.largeStart || c.logp[i] != c.logp[i - 1]) c.logRunStart.push_back(i);
  }
  c.logRunStart.push_back(size);
  const double thresholdBits = logQ - parameters.thresholdSlack * std::log2(pmax) - smallShare;
  const long threshold = std::clamp<long>(std::lround(thresholdBits * scale), 1, 127);
  c.initialByte = static_cast<uint8_t>(128 - threshold);
  const double large = std::min(parameters.largePrimeFactor * pmax, std::min(pmax * pmax, 4e9));
  c.largeBound = static_cast<uint64_t>(std::max(large, pmax + 1));
  c.doubleBound =
      parameters.doubleLarge
          ? static_cast<uint64_t>(std::min(std::pow(static_cast<double>(c.largeBound), 1.8), 4e18))
          : 0;
}

SieveWorker::SieveWorker(const SieveContext& context)
    : c_(context), bucketFill_(static_cast<size_t>(context.blocks) + 1, 0) {
  // A bucket prime p hits a block at most L / p + 1 times per root, and one above the
  // interval at most once in all; the vector fill writes up to 16 entries past the last.
  const uint32_t interval = 2 * c_.halfInterval;
  const size_t size = c_.base.prime.size();
  bucketCapacity_ = 2 * (size - c_.wideStart) + 16;
  size_t spare = 0;
  hits_.assign(size, 0);
  for (size_t i = c_.largeStart; i < c_.wideStart; ++i) {
    bucketCapacity_ += 2 * size_t{BlockBytes / c_.base.prime[i] + 1};
    // Below the interval a prime writes ceil(2M / p) places per root without a branch, the
    // ones past the interval into a spare bucket after the others.
    ALIQUEST_CHECK((interval - 1) / c_.base.prime[i] + 1 <= 255);  // p >= a block, 2M <= 255 blocks
    hits_[i] = static_cast<uint8_t>((interval - 1) / c_.base.prime[i] + 1);
    spare += 2 * size_t{hits_[i]};
  }
  bucket_.assign(bucketCapacity_ * static_cast<size_t>(context.blocks) + spare, 0);
  // Room for both roots of every prime above the interval, and one slot of overrun.
  wideEntry_.assign(2 * (size - c_.wideStart) + 1, 0);
  wideBlock_.assign(wideEntry_.size(), 0);
  root1_.assign(size, 0);
  root2_.assign(size, 0);
  next1_.assign(size, 0);
  next2_.assign(size, 0);
  ainv_.assign(size, 0);
  runFill_.assign(static_cast<size_t>(context.blocks) * (context.logRunStart.size() - 1), 0);
  sieveStorage_.assign(BlockBytes + 64 + 4096, 0);
  const uintptr_t at = reinterpret_cast<uintptr_t>(sieveStorage_.data());
  sieve_ = sieveStorage_.data() + (4096 - at % 4096) % 4096;
}

bool SieveWorker::NextPolynomial(std::vector<Relation>& out) {
  if (polynomial_ >= count_) return false;
  int step = 0;
  const uint32_t* delta = nullptr;
  if (polynomial_ > 0) SwitchPolynomial(step, delta);
  if (c_.vectors >= 2) {
    FillBucketsAvx512(step, delta);
  } else {
    FillBucketsPortable();
  }
  // The block sieve's positions: only the primes below the interval have them.
  std::copy(root1_.begin(), root1_.begin() + c_.largeStart, next1_.begin());
  std::copy(root2_.begin(), root2_.begin() + c_.largeStart, next2_.begin());
  for (int block = 0; block < c_.blocks; ++block) {
    SieveBlock(block);
    ScanBlock(block, out);
  }
  ++polynomial_;
  return polynomial_ < count_;
}

void SieveWorker::SieveBlock(int block) {
  uint8_t* sieve = sieve_;
  std::memset(sieve, c_.initialByte, BlockBytes);
  const uint32_t* prime = c_.base.prime.data();
  const uint8_t* logs = log_.data();
  uint32_t* next1 = next1_.data();
  uint32_t* next2 = next2_.data();
  constexpr uint32_t L = BlockBytes;
  for (uint32_t i = c_.smallEnd, end = c_.tierStart[0]; i < end; ++i) {
    const uint32_t p = prime[i];
    const uint8_t lg = logs[i];
    uint32_t lo = next1[i], hi = next2[i];
    if (lo > hi) std::swap(lo, hi);
    // Both roots in one pass while the higher is in the block, then the lower alone.
    while (hi < L) {
      sieve[lo] += lg;
      sieve[hi] += lg;
      lo += p;
      hi += p;
    }
    if (lo < L) {
      sieve[lo] += lg;
      lo += p;
    }
    next1[i] = lo - L;
    next2[i] = hi - L;
  }
  // Primes above L / 8 hit a block a few times per root: the count is unpredictable, so the
  // loops above would miss their exit branch on nearly every prime.
  SieveTier<4>(sieve, c_.tierStart[0], c_.tierStart[1]);
  SieveTier<2>(sieve, c_.tierStart[1], c_.tierStart[2]);
  SieveTier<1>(sieve, c_.tierStart[2], c_.tierStart[3]);
  // Primes from L up to the interval hit a block at most once per root.
  for (uint32_t i = c_.tierStart[3], end = c_.largeStart; i < end; ++i) {
    const uint32_t p = prime[i];
    const uint8_t lg = logs[i];
    const uint32_t r1 = next1[i], r2 = next2[i];
    sieve[InBlockOrSpare(r1)] += lg;
    sieve[InBlockOrSpare(r2)] += lg;
    next1[i] = r1 + StepIfIn(r1, p) - L;
    next2[i] = r2 + StepIfIn(r2, p) - L;
  }
  const uint8_t* logp = c_.logp.data();
  const uint32_t* entry = bucket_.data() + block * bucketCapacity_;
  if (c_.vectors >= 2) {
    // The AVX-512 fill goes run by run of one logarithm: a constant per run, one load less.
    const size_t runs = c_.logRunStart.size() - 1;
    const uint32_t* fill = runFill_.data() + static_cast<size_t>(block) * runs;
    uint32_t k = 0;
    for (size_t r = 0; r < runs; ++r) {
      const uint8_t lg = logp[c_.logRunStart[r]];
      for (const uint32_t end = fill[r]; k < end; ++k) sieve[entry[k] & (L - 1)] += lg;
    }
    return;
  }
  for (uint32_t k = 0, end = bucketFill_[block]; k < end; ++k) {
    sieve[entry[k] & (L - 1)] += logp[entry[k] >> BlockShift];
  }
}

template <int U>
void SieveWorker::SieveTier(uint8_t* sieve, uint32_t begin, uint32_t end) {
  // For L / 2U <= p < L / U the positions r + k p with k < U always fall in the block and
  // those with U <= k < 2U may; the ones past it land on the spare bytes.
  constexpr uint32_t L = BlockBytes;
  const uint32_t* prime = c_.base.prime.data();
  const uint8_t* logs = log_.data();
  uint32_t* next1 = next1_.data();
  uint32_t* next2 = next2_.data();
  for (uint32_t i = begin; i < end; ++i) {
    const uint32_t p = prime[i];
    const uint8_t lg = logs[i];
    uint32_t r1 = next1[i], r2 = next2[i];
    for (int k = 0; k < U; ++k) {
      sieve[r1] += lg;
      sieve[r2] += lg;
      r1 += p;
      r2 += p;
    }
    for (int k = 0; k < U; ++k) {
      sieve[InBlockOrSpare(r1)] += lg;
      sieve[InBlockOrSpare(r2)] += lg;
      r1 += StepIfIn(r1, p);
      r2 += StepIfIn(r2, p);
    }
    next1[i] = r1 - L;
    next2[i] = r2 - L;
  }
}

}  // namespace siqs
