#include "factor/siqs/sieve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "factor/factor_search.h"
#include "factor/probable_prime.h"
#include "factor/siqs/native64.h"

namespace siqs {
namespace {

// Primes below this are not sieved: they hit too often for their small logarithms.
constexpr uint32_t SmallPrimeLimit = 64;

uint32_t AddMod(uint32_t r, uint32_t d, uint32_t p) {
  const uint32_t s = r + d;
  return s >= p ? s - p : s;
}
uint32_t SubtractMod(uint32_t r, uint32_t d, uint32_t p) { return r >= d ? r - d : r + p - d; }

// Where a hit past the block goes: one of 64 spare bytes after it, so that the misses do not
// queue on one byte's read-modify-write chain.
inline uint32_t Spare(uint32_t position) { return BlockBytes + (position & 63); }

// Indices i in [begin, end) whose prime divides pos - root1[i] or pos - root2[i], into `out`;
// returns their count. Sixteen primes at a time in a loop the compiler vectorises.
__attribute__((always_inline)) inline uint32_t RootHitsBody(const uint32_t* prime, const uint32_t* root1,
                                                            const uint32_t* root2, const uint32_t* inverse,
                                                            const uint32_t* bound, uint32_t begin,
                                                            uint32_t end, uint32_t pos, uint32_t* out) {
  uint32_t count = 0;
  uint32_t i = begin;
  for (; i + 16 <= end; i += 16) {
    uint32_t flag[16];
    uint32_t any = 0;
    for (int k = 0; k < 16; ++k) {
      const uint32_t p = prime[i + k];
      // p | (pos - root) exactly when (pos + p - root) * p^-1 mod 2^32 <= (2^32 - 1) / p.
      const uint32_t d1 = (pos + p - root1[i + k]) * inverse[i + k];
      const uint32_t d2 = (pos + p - root2[i + k]) * inverse[i + k];
      flag[k] = (d1 <= bound[i + k]) | (d2 <= bound[i + k]);
      any |= flag[k];
    }
    if (any == 0) continue;
    for (int k = 0; k < 16; ++k) {
      if (flag[k]) out[count++] = i + k;
    }
  }
  for (; i < end; ++i) {
    const uint32_t p = prime[i];
    const uint32_t d1 = (pos + p - root1[i]) * inverse[i];
    const uint32_t d2 = (pos + p - root2[i]) * inverse[i];
    if (d1 <= bound[i] || d2 <= bound[i]) out[count++] = i;
  }
  return count;
}

// The same loops compiled for AVX2 and for the baseline; the processor is asked once.
#if defined(__x86_64__) || defined(__i386__)
// Eight primes per step; the compiler's own vectorisation of the loop above gathers its
// operands lane by lane.
__attribute__((target("avx2"))) uint32_t RootHitsAvx2(const uint32_t* prime, const uint32_t* root1,
                                                      const uint32_t* root2, const uint32_t* inverse,
                                                      const uint32_t* bound, uint32_t begin, uint32_t end,
                                                      uint32_t pos, uint32_t* out) {
  uint32_t count = 0;
  uint32_t i = begin;
  const __m256i vpos = _mm256_set1_epi32(static_cast<int>(pos));
  for (; i + 8 <= end; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prime + i));
    const __m256i r1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(root1 + i));
    const __m256i r2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(root2 + i));
    const __m256i inv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(inverse + i));
    const __m256i bd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bound + i));
    const __m256i base = _mm256_add_epi32(vpos, p);
    const __m256i d1 = _mm256_mullo_epi32(_mm256_sub_epi32(base, r1), inv);
    const __m256i d2 = _mm256_mullo_epi32(_mm256_sub_epi32(base, r2), inv);
    // d <= bound exactly when min(d, bound) == d; one of the two roots suffices.
    const __m256i hit = _mm256_or_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(d1, bd), d1),
                                        _mm256_cmpeq_epi32(_mm256_min_epu32(d2, bd), d2));
    uint32_t mask = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(hit)));
    while (mask != 0) {
      out[count++] = i + static_cast<uint32_t>(__builtin_ctz(mask));
      mask &= mask - 1;
    }
  }
  for (; i < end; ++i) {
    const uint32_t p = prime[i];
    const uint32_t d1 = (pos + p - root1[i]) * inverse[i];
    const uint32_t d2 = (pos + p - root2[i]) * inverse[i];
    if (d1 <= bound[i] || d2 <= bound[i]) out[count++] = i;
  }
  return count;
}
#else
uint32_t RootHitsAvx2(const uint32_t* prime, const uint32_t* root1, const uint32_t* root2,
                      const uint32_t* inverse, const uint32_t* bound, uint32_t begin, uint32_t end,
                      uint32_t pos, uint32_t* out) {
  return RootHitsBody(prime, root1, root2, inverse, bound, begin, end, pos, out);
}
#endif
uint32_t RootHitsPortable(const uint32_t* prime, const uint32_t* root1, const uint32_t* root2,
                          const uint32_t* inverse, const uint32_t* bound, uint32_t begin, uint32_t end,
                          uint32_t pos, uint32_t* out) {
  return RootHitsBody(prime, root1, root2, inverse, bound, begin, end, pos, out);
}
// Every root moved by d (plus or minus) mod p; min(s, s - p) is the reduced sum in unsigned
// words, and the loop vectorises.
__attribute__((always_inline)) inline void MoveRootsBody(bool minus, const uint32_t* __restrict prime,
                                                         const uint32_t* __restrict d,
                                                         uint32_t* __restrict r1, uint32_t* __restrict r2,
                                                         uint32_t begin, uint32_t end) {
  if (minus) {
    for (uint32_t i = begin; i < end; ++i) {
      const uint32_t s1 = r1[i] + d[i], s2 = r2[i] + d[i];
      r1[i] = std::min(s1, s1 - prime[i]);
      r2[i] = std::min(s2, s2 - prime[i]);
    }
  } else {
    for (uint32_t i = begin; i < end; ++i) {
      const uint32_t s1 = r1[i] - d[i], s2 = r2[i] - d[i];
      r1[i] = std::min(s1, s1 + prime[i]);
      r2[i] = std::min(s2, s2 + prime[i]);
    }
  }
}
__attribute__((target("avx2"))) void MoveRootsAvx2(bool minus, const uint32_t* prime, const uint32_t* d,
                                                   uint32_t* r1, uint32_t* r2, uint32_t begin, uint32_t end) {
  MoveRootsBody(minus, prime, d, r1, r2, begin, end);
}
void MoveRootsPortable(bool minus, const uint32_t* prime, const uint32_t* d, uint32_t* r1, uint32_t* r2,
                       uint32_t begin, uint32_t end) {
  MoveRootsBody(minus, prime, d, r1, r2, begin, end);
}

bool HasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
#else
  return false;
#endif
}

}  // namespace

double TargetLog2OfA(const SieveContext& c) {
  return 0.5 * (Log2(c.kN) + 1.0) - std::log2(static_cast<double>(c.halfInterval));
}

void SetupSieve(SieveContext& c, const SiqsParameters& parameters) {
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
  const uint32_t directLimit = interval <= 2 * uint32_t{BlockBytes} ? interval : BlockBytes;
  c.largeStart = c.tierStart[3];
  while (c.largeStart < size && c.base.prime[c.largeStart] < directLimit) ++c.largeStart;
  c.wideStart = c.largeStart;
  while (c.wideStart < size && c.base.prime[c.wideStart] < interval) ++c.wideStart;
  // Logarithms scaled so that a full value is about 100: the threshold then stays below 128.
  const double scale = std::min(2.0, 100.0 / logQ);
  c.reciprocal.assign(size, 0);
  for (uint32_t i = 2; i < size; ++i) c.reciprocal[i] = ~uint64_t{0} / c.base.prime[i];
  c.logp.assign(size, 0);
  for (uint32_t i = 2; i < size; ++i) {
    const long v = std::lround(std::log2(static_cast<double>(c.base.prime[i])) * scale);
    c.logp[i] = static_cast<uint8_t>(std::clamp<long>(v, 1, 255));
  }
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
    : c_(context), bucketFill_(static_cast<size_t>(context.blocks) + 1, 0), avx2_(HasAvx2()) {
  // A bucket prime p hits a block at most L / p + 1 times per root, and one above the
  // interval at most once in all.
  const uint32_t interval = 2 * c_.halfInterval;
  const size_t size = c_.base.prime.size();
  bucketCapacity_ = 2 * (size - c_.wideStart);
  size_t spare = 0;
  hits_.assign(size, 0);
  for (size_t i = c_.largeStart; i < c_.wideStart; ++i) {
    bucketCapacity_ += 2 * size_t{BlockBytes / c_.base.prime[i] + 1};
    // Below the interval a prime writes ceil(2M / p) places per root without a branch, the
    // ones past the interval into a spare bucket after the others.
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
}

bool SieveWorker::StartA(uint32_t aIndex) {
  const std::vector<uint32_t> primes = c_.sequence->Get(aIndex);
  if (primes.empty()) return false;
  aIndex_ = aIndex;
  pa_ = MakePolynomialA(c_.base, primes);
  count_ = PolynomialCount(pa_);
  polynomial_ = 0;
  b_ = BValue(pa_, 0);
  log_ = c_.logp;
  for (uint32_t i : primes) log_[i] = 0;
  const size_t s = primes.size();
  const uint32_t size = static_cast<uint32_t>(c_.base.prime.size());
  delta_.assign(s - 1, std::vector<uint32_t>(size, 0));
  // Everything modulo p from a's primes q_j and the gamma_l alone: a = prod q_j and
  // B_l = (a / q_l) gamma_l, the product of the other q_j taken from prefix and suffix products.
  std::vector<uint32_t> q(s), prefix(s + 1), suffix(s + 1), bl(s);
  for (size_t j = 0; j < s; ++j) q[j] = c_.base.prime[primes[j]];
  for (uint32_t i = 2; i < size; ++i) {
    const uint32_t p = c_.base.prime[i];
    const uint64_t rec = c_.reciprocal[i];
    prefix[0] = suffix[s] = 1;
    for (size_t j = 0; j < s; ++j) prefix[j + 1] = MulModSmall(prefix[j], q[j], p, rec);
    for (size_t j = s; j > 0; --j) suffix[j - 1] = MulModSmall(suffix[j], q[j - 1], p, rec);
    const uint32_t am = prefix[s];
    if (am == 0) {
      ainv_[i] = 0;
      root1_[i] = root2_[i] = 0;
      continue;
    }
    const uint32_t ai = InverseModSmall(am, p);
    ainv_[i] = ai;
    // b of the first polynomial is the sum of every B_l.
    uint32_t bm = 0;
    for (size_t l = 0; l < s; ++l) {
      const uint32_t rest = MulModSmall(prefix[l], suffix[l + 1], p, rec);
      bl[l] = MulModSmall(rest, pa_.gamma[l], p, rec);
      bm = AddMod(bm, bl[l], p);
    }
    for (size_t l = 0; l + 1 < s; ++l) {
      delta_[l][i] = MulModSmall(AddMod(bl[l], bl[l], p), ai, p, rec);
    }
    const uint32_t mm = ReduceSmall(c_.halfInterval, p, rec);
    const uint32_t t = c_.base.root[i];
    root1_[i] = AddMod(MulModSmall(ai, SubtractMod(t, bm, p), p, rec), mm, p);
    root2_[i] = AddMod(MulModSmall(ai, SubtractMod(t == 0 ? 0 : p - t, bm, p), p, rec), mm, p);
  }
  return true;
}

bool SieveWorker::NextPolynomial(std::vector<Relation>& out) {
  if (polynomial_ >= count_) return false;
  if (polynomial_ > 0) {
    // One B_v changes sign: every root moves by 2 B_v / a mod p.
    const int v = __builtin_ctz(polynomial_);
    const bool minus = ((GrayCode(polynomial_) >> v) & 1u) != 0;
    b_ = BValue(pa_, polynomial_);
    const uint32_t size = static_cast<uint32_t>(c_.base.prime.size());
    (avx2_ ? MoveRootsAvx2 : MoveRootsPortable)(minus, c_.base.prime.data(), delta_[v].data(), root1_.data(),
                                                root2_.data(), 2, size);
  }
  FillBuckets();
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

void SieveWorker::FillBuckets() {
  const uint32_t size = static_cast<uint32_t>(c_.base.prime.size());
  const uint32_t interval = 2 * c_.halfInterval;
  const uint8_t* logs = log_.data();
  const uint32_t* r1 = root1_.data();
  const uint32_t* r2 = root2_.data();
  uint32_t* bucket = bucket_.data();
  uint32_t* fill = bucketFill_.data();
  const size_t capacity = bucketCapacity_;
  // Write positions in a local array: stores into the buckets cannot alias it, so the
  // positions are not reloaded after every entry.
  uint32_t* at[256];  // up to 255 blocks and the spare bucket
  for (int b = 0; b <= c_.blocks; ++b) at[b] = bucket + static_cast<size_t>(b) * capacity;
  const uint32_t* prime = c_.base.prime.data();
  const uint8_t* hits = hits_.data();
  const uint32_t spare = static_cast<uint32_t>(c_.blocks);
  // The trip count ceil(2M / p) changes only a few times over the ascending primes, so the
  // loops are predicted; a position past the interval has a block number of at least `spare`
  // and lands in the spare bucket without a branch.
  for (uint32_t i = c_.largeStart; i < c_.wideStart; ++i) {
    if (logs[i] == 0) continue;  // a prime of a
    const uint32_t p = prime[i];
    const uint32_t tag = i << BlockShift;
    uint32_t j1 = r1[i], j2 = r2[i];
    for (uint32_t t = hits[i]; t > 0; --t) {
      *at[std::min(j1 >> BlockShift, spare)]++ = tag | (j1 & (BlockBytes - 1));
      *at[std::min(j2 >> BlockShift, spare)]++ = tag | (j2 & (BlockBytes - 1));
      j1 += p;
      j2 += p;
    }
  }
  // Primes above the interval hit it at most once per root: the hits are first gathered with
  // the count in a register, then dealt out.
  uint32_t* entry = wideEntry_.data();
  uint8_t* block = wideBlock_.data();
  uint32_t n = 0;
  for (uint32_t i = c_.wideStart; i < size; ++i) {
    const uint32_t tag = i << BlockShift;
    const uint32_t sieved = logs[i] != 0;
    const uint32_t j1 = r1[i], j2 = r2[i];
    entry[n] = tag | (j1 & (BlockBytes - 1));
    block[n] = static_cast<uint8_t>(j1 >> BlockShift);
    n += (j1 < interval) & sieved;
    entry[n] = tag | (j2 & (BlockBytes - 1));
    block[n] = static_cast<uint8_t>(j2 >> BlockShift);
    n += (j2 < interval) & sieved;
  }
  for (uint32_t k = 0; k < n; ++k) *at[block[k]]++ = entry[k];
  for (int b = 0; b < c_.blocks; ++b) {
    fill[b] = static_cast<uint32_t>(at[b] - (bucket + static_cast<size_t>(b) * capacity));
  }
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
    const bool in1 = r1 < L, in2 = r2 < L;
    sieve[in1 ? r1 : Spare(r1)] += lg;
    sieve[in2 ? r2 : Spare(r2)] += lg;
    next1[i] = (in1 ? r1 + p : r1) - L;
    next2[i] = (in2 ? r2 + p : r2) - L;
  }
  const uint8_t* logp = c_.logp.data();
  const uint32_t* entry = bucket_.data() + block * bucketCapacity_;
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
      const bool in1 = r1 < L, in2 = r2 < L;
      sieve[in1 ? r1 : Spare(r1)] += lg;
      sieve[in2 ? r2 : Spare(r2)] += lg;
      r1 += in1 ? p : 0;
      r2 += in2 ? p : 0;
    }
    next1[i] = r1 - L;
    next2[i] = r2 - L;
  }
}

void SieveWorker::ScanBlock(int block, std::vector<Relation>& out) {
  constexpr uint64_t high = 0x8080808080808080ull;
  candidateOffsets_.clear();
  for (int k = 0; k < BlockBytes; k += 32) {
    uint64_t w[4];
    std::memcpy(w, sieve_ + k, 32);
    if (((w[0] | w[1] | w[2] | w[3]) & high) == 0) continue;
    for (int j = k; j < k + 32; ++j) {
      if (sieve_[j] & 0x80) candidateOffsets_.push_back(static_cast<uint32_t>(j));
    }
  }
  if (candidateOffsets_.empty()) return;
  // The bucket entries of every candidate in one pass over the block's bucket: a candidate's
  // byte still has its high bit, no other byte has.
  candidateEntries_.clear();
  const uint32_t* entry = bucket_.data() + block * bucketCapacity_;
  for (uint32_t k = 0, end = bucketFill_[block]; k < end; ++k) {
    if (sieve_[entry[k] & (BlockBytes - 1)] & 0x80) candidateEntries_.push_back(entry[k]);
  }
  for (const uint32_t offset : candidateOffsets_) TryCandidate(block, offset, out);
}

void SieveWorker::TryCandidate(int block, uint32_t offset, std::vector<Relation>& out) {
  ++candidates_;
  const uint32_t pos = static_cast<uint32_t>(block) * BlockBytes + offset;
  const int32_t x = static_cast<int32_t>(pos) - static_cast<int32_t>(c_.halfInterval);
  const SignedWide z = ValueAt(pa_, b_, x);
  const Wide z2 = MultiplyWide(z.magnitude, z.magnitude);
  const int cmp = CompareWide(z2, c_.kN);
  if (cmp == 0) return;
  Wide v = cmp < 0 ? SubtractWide(c_.kN, z2) : SubtractWide(z2, c_.kN);
  for (uint32_t i : pa_.primeIndex) {
    // never false: a divides every value
    if (!DivideIfMultiple(v, c_.base.prime[i], c_.base.inverse64[i])) return;
  }
  Relation r;
  r.aIndex = aIndex_;
  r.polynomial = polynomial_;
  r.x = x;
  if (cmp < 0) r.columns.push_back(SignColumn);
  const int twos = __builtin_ctzll(v.limb[0]);  // v is not zero, and its low limb neither:
  // a value divisible by 2^64 would be far above the interval's values
  if (twos > 0) {
    for (int i = 0; i < v.size; ++i) {
      v.limb[i] = (v.limb[i] >> twos) | (i + 1 < v.size ? v.limb[i + 1] << (64 - twos) : 0);
    }
    Normalise(v);
    r.columns.insert(r.columns.end(), static_cast<size_t>(twos), TwoColumn);
  }
  const uint32_t* prime = c_.base.prime.data();
  const uint32_t* inverse = c_.base.inverse.data();
  const uint32_t* bound = c_.base.bound.data();
  const uint64_t* inverse64 = c_.base.inverse64.data();
  auto divideOut = [&](uint32_t i) {
    while (DivideIfMultiple(v, prime[i], inverse64[i])) r.columns.push_back(i);
  };
  uint32_t hit[128];  // the searches go 128 primes or entries at a time
  const uint32_t* r1 = root1_.data();
  const uint32_t* r2 = root2_.data();
  for (uint32_t from = 2; from < c_.largeStart;) {
    const uint32_t to = std::min<uint32_t>(c_.largeStart, from + 128);
    const uint32_t found = avx2_ ? RootHitsAvx2(prime, r1, r2, inverse, bound, from, to, pos, hit)
                                 : RootHitsPortable(prime, r1, r2, inverse, bound, from, to, pos, hit);
    for (uint32_t k = 0; k < found; ++k) divideOut(hit[k]);
    from = to;
  }
  for (uint32_t i : pa_.primeIndex) {
    divideOut(i);
    r.columns.push_back(i);  // the factor a itself
  }
  for (const uint32_t e : candidateEntries_) {
    if ((e & (BlockBytes - 1)) == offset) divideOut(e >> BlockShift);
  }
  if (v.size > 1) return;
  const uint64_t rest = v.limb[0];
  if (rest == 1) {
    // full relation
  } else if (rest < c_.largeBound) {
    r.large[1] = rest;
  } else if (rest < c_.doubleBound && !IsPrime64(rest)) {
    const uint64_t f = ::SplitComposite64(rest);
    if (f == 0) return;
    const uint64_t g = rest / f;
    if (f >= c_.largeBound || g >= c_.largeBound) return;
    r.large[0] = std::min(f, g);
    r.large[1] = std::max(f, g);
  } else {
    return;
  }
  std::sort(r.columns.begin(), r.columns.end());
  out.push_back(std::move(r));
}

}  // namespace siqs
