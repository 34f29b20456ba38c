// The candidates of a block: the bytes that reached 128, each value trial-divided by comparing
// its position with the roots of the primes below the buckets and by the block's bucket
// entries, and kept as a full, partial or double-partial relation.
#include <algorithm>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "factor/factor_search.h"
#include "factor/probable_prime.h"
#include "factor/siqs/sieve.h"

namespace siqs {
namespace {

// Whether the prime p divides pos - r1 or pos - r2 (positions and roots below 2^31, r < p):
// (pos + p - r) * p^-1 mod 2^32 is at most (2^32 - 1) / p exactly when p divides pos + p - r.
inline bool RootHit(uint32_t p, uint32_t r1, uint32_t r2, uint32_t inverse, uint32_t bound, uint32_t pos) {
  const uint32_t d1 = (pos + p - r1) * inverse;
  const uint32_t d2 = (pos + p - r2) * inverse;
  return (d1 <= bound) | (d2 <= bound);
}

// The primes of [i, end) the vector steps left over, one at a time.
inline uint32_t RootHitsTail(const uint32_t* prime, const uint32_t* root1, const uint32_t* root2,
                             const uint32_t* inverse, const uint32_t* bound, uint32_t i, uint32_t end,
                             uint32_t pos, uint32_t* out, uint32_t count) {
  for (; i < end; ++i) {
    if (RootHit(prime[i], root1[i], root2[i], inverse[i], bound[i], pos)) out[count++] = i;
  }
  return count;
}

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
      flag[k] = RootHit(prime[i + k], root1[i + k], root2[i + k], inverse[i + k], bound[i + k], pos);
      any |= flag[k];
    }
    if (any == 0) continue;
    for (int k = 0; k < 16; ++k) {
      if (flag[k]) out[count++] = i + k;
    }
  }
  return RootHitsTail(prime, root1, root2, inverse, bound, i, end, pos, out, count);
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
  return RootHitsTail(prime, root1, root2, inverse, bound, i, end, pos, out, count);
}
#else
uint32_t RootHitsAvx2(const uint32_t* prime, const uint32_t* root1, const uint32_t* root2,
                      const uint32_t* inverse, const uint32_t* bound, uint32_t begin, uint32_t end,
                      uint32_t pos, uint32_t* out) {
  return RootHitsBody(prime, root1, root2, inverse, bound, begin, end, pos, out);
}
#endif
#if defined(__x86_64__)
// Sixteen primes per step, the last step masked.
__attribute__((target("avx512f,avx512vl"))) uint32_t RootHitsAvx512(
    const uint32_t* prime, const uint32_t* root1, const uint32_t* root2, const uint32_t* inverse,
    const uint32_t* bound, uint32_t begin, uint32_t end, uint32_t pos, uint32_t* out) {
  uint32_t count = 0;
  const __m512i vpos = _mm512_set1_epi32(static_cast<int>(pos));
  for (uint32_t i = begin; i < end; i += 16) {
    const __mmask16 in = end - i >= 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << (end - i)) - 1);
    const __m512i p = _mm512_maskz_loadu_epi32(in, prime + i);
    const __m512i base = _mm512_add_epi32(vpos, p);
    const __m512i inv = _mm512_maskz_loadu_epi32(in, inverse + i);
    const __m512i bd = _mm512_maskz_loadu_epi32(in, bound + i);
    const __m512i d1 =
        _mm512_mullo_epi32(_mm512_sub_epi32(base, _mm512_maskz_loadu_epi32(in, root1 + i)), inv);
    const __m512i d2 =
        _mm512_mullo_epi32(_mm512_sub_epi32(base, _mm512_maskz_loadu_epi32(in, root2 + i)), inv);
    uint32_t mask = _mm512_mask_cmple_epu32_mask(in, d1, bd) | _mm512_mask_cmple_epu32_mask(in, d2, bd);
    while (mask != 0) {
      out[count++] = i + static_cast<uint32_t>(__builtin_ctz(mask));
      mask &= mask - 1;
    }
  }
  return count;
}
#else
uint32_t RootHitsAvx512(const uint32_t* prime, const uint32_t* root1, const uint32_t* root2,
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

}  // namespace

#if defined(__x86_64__)
namespace {

#define ALIQUEST_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))

// The offsets of the bytes with the high bit, 64 bytes a step.
ALIQUEST_AVX512 void HighBytesAvx512(const uint8_t* sieve, std::vector<uint32_t>& out) {
  for (uint32_t k = 0; k < BlockBytes; k += 64) {
    uint64_t mask = _mm512_movepi8_mask(_mm512_load_si512(sieve + k));
    while (mask != 0) {
      out.push_back(k + static_cast<uint32_t>(__builtin_ctzll(mask)));
      mask &= mask - 1;
    }
  }
}

// The entries whose offset is one of the few `offsets`: sixteen entries compared with each
// offset at a time.
ALIQUEST_AVX512 void EntriesAtAvx512(const uint32_t* entry, uint32_t count,
                                     const std::vector<uint32_t>& offsets, std::vector<uint32_t>& out) {
  const __m512i low = _mm512_set1_epi32(BlockBytes - 1);
  for (uint32_t k = 0; k < count; k += 16) {
    const __mmask16 in =
        count - k >= 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << (count - k)) - 1);
    const __m512i e = _mm512_maskz_loadu_epi32(in, entry + k);
    const __m512i at = _mm512_and_si512(e, low);
    __mmask16 hit = 0;
    for (const uint32_t o : offsets)
      hit |= _mm512_mask_cmpeq_epi32_mask(in, at, _mm512_set1_epi32(static_cast<int>(o)));
    while (hit != 0) {
      out.push_back(entry[k + static_cast<uint32_t>(__builtin_ctz(hit))]);
      hit &= hit - 1;
    }
  }
}

}  // namespace
#endif

void SieveWorker::ScanBlock(int block, std::vector<Relation>& out) {
  candidateOffsets_.clear();
  candidateEntries_.clear();
  const uint32_t* entry = bucket_.data() + block * bucketCapacity_;
  const uint32_t entries = bucketFill_[block];
#if defined(__x86_64__)
  if (c_.vectors >= 2) {
    HighBytesAvx512(sieve_, candidateOffsets_);
    if (candidateOffsets_.empty()) return;
    // A few candidates: their entries by comparison, which reads only the bucket.
    if (candidateOffsets_.size() <= 8) {
      EntriesAtAvx512(entry, entries, candidateOffsets_, candidateEntries_);
      for (const uint32_t offset : candidateOffsets_) TryCandidate(block, offset, out);
      return;
    }
  }
#endif
  if (c_.vectors < 2) {
    constexpr uint64_t high = 0x8080808080808080ull;
    for (int k = 0; k < BlockBytes; k += 32) {
      uint64_t w[4];
      std::memcpy(w, sieve_ + k, 32);
      if (((w[0] | w[1] | w[2] | w[3]) & high) == 0) continue;
      for (int j = k; j < k + 32; ++j) {
        if (sieve_[j] & 0x80) candidateOffsets_.push_back(static_cast<uint32_t>(j));
      }
    }
    if (candidateOffsets_.empty()) return;
  }
  // The bucket entries of every candidate in one pass over the block's bucket: a candidate's
  // byte still has its high bit, no other byte has.
  for (uint32_t k = 0; k < entries; ++k) {
    if (sieve_[entry[k] & (BlockBytes - 1)] & 0x80) candidateEntries_.push_back(entry[k]);
  }
  for (const uint32_t offset : candidateOffsets_) TryCandidate(block, offset, out);
}

void SieveWorker::TryCandidate(int block, uint32_t offset, std::vector<Relation>& out) {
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
  // The columns gather in the worker's own list, which keeps its room: a relation's list is
  // allocated once, at its size, and only for the candidates kept.
  std::vector<uint32_t>& columns = columns_;
  columns.clear();
  if (cmp < 0) columns.push_back(SignColumn);
  const int twos = __builtin_ctzll(v.limb[0]);  // v is not zero, and its low limb neither:
  // a value divisible by 2^64 would be far above the interval's values
  if (twos > 0) {
    for (int i = 0; i < v.size; ++i) {
      v.limb[i] = (v.limb[i] >> twos) | (i + 1 < v.size ? v.limb[i + 1] << (64 - twos) : 0);
    }
    Normalise(v);
    columns.insert(columns.end(), static_cast<size_t>(twos), TwoColumn);
  }
  const uint32_t* prime = c_.base.prime.data();
  const uint32_t* inverse = c_.base.inverse.data();
  const uint32_t* bound = c_.base.bound.data();
  const uint64_t* inverse64 = c_.base.inverse64.data();
  auto divideOut = [&](uint32_t i) {
    while (DivideIfMultiple(v, prime[i], inverse64[i])) columns.push_back(i);
  };
  uint32_t hit[128];  // the searches go 128 primes or entries at a time
  const uint32_t* r1 = root1_.data();
  const uint32_t* r2 = root2_.data();
  for (uint32_t from = 2; from < c_.largeStart;) {
    const uint32_t to = std::min<uint32_t>(c_.largeStart, from + 128);
    const uint32_t found = c_.vectors >= 2 ? RootHitsAvx512(prime, r1, r2, inverse, bound, from, to, pos, hit)
                           : c_.vectors >= 1
                               ? RootHitsAvx2(prime, r1, r2, inverse, bound, from, to, pos, hit)
                               : RootHitsPortable(prime, r1, r2, inverse, bound, from, to, pos, hit);
    for (uint32_t k = 0; k < found; ++k) divideOut(hit[k]);
    from = to;
  }
  for (uint32_t i : pa_.primeIndex) {
    divideOut(i);
    columns.push_back(i);  // the factor a itself
  }
  for (const uint32_t e : candidateEntries_) {
    if ((e & (BlockBytes - 1)) == offset) divideOut(e >> BlockShift);
  }
  if (v.size > 1) return;
  Relation r;
  r.aIndex = aIndex_;
  r.polynomial = polynomial_;
  r.x = x;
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
  std::sort(columns.begin(), columns.end());
  r.columns.assign(columns.begin(), columns.end());
  out.push_back(std::move(r));
}

}  // namespace siqs
