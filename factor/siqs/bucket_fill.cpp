// The primes above the block sieve: each polynomial's hits of theirs go into the buckets of the
// blocks they fall in, as (prime index << 15) | offset. With AVX-512 the roots' step to the
// new polynomial and the fill are one pass, sixteen primes at a time, each block's hits packed
// together by one compress; otherwise the roots were stepped with the others and the hits are
// written one by one.
#include <algorithm>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "bignum/checked.h"
#include "factor/siqs/sieve.h"

namespace siqs {

#if defined(__x86_64__)
// g++ 12 takes the intrinsics' own undefined pass-through operands for uninitialised values.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
namespace {

#define ALIQUEST_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,popcnt")))

struct FillArgs {
  const uint32_t* prime;
  const uint8_t* logs;  // 0 for a's primes, which are not sieved
  uint32_t* root1;
  uint32_t* root2;
  const uint32_t* delta;  // the step of the roots (Step != 0)
  uint32_t begin, end;
  uint32_t interval;
  int blocks;
  uint32_t** at;  // the write position of each block's bucket
};

// r moved by +d (Step > 0) or -d (Step < 0) modulo p, or left (Step 0).
template <int Step>
ALIQUEST_AVX512 inline __m512i StepRoots(__m512i r, __m512i d, __m512i p) {
  if constexpr (Step > 0) {
    const __m512i s = _mm512_add_epi32(r, d);
    return _mm512_min_epu32(s, _mm512_sub_epi32(s, p));
  } else if constexpr (Step < 0) {
    const __m512i s = _mm512_sub_epi32(r, d);
    return _mm512_min_epu32(s, _mm512_add_epi32(s, p));
  } else {
    return r;
  }
}

// The lanes of `hit` into their blocks' buckets: for each block one compress of the lanes that
// fall in it, written whole (the buckets have 16 spare entries) and counted.
ALIQUEST_AVX512 inline void Emit(__m512i position, __mmask16 hit, __m512i tag, const FillArgs& a) {
  const __m512i entry = _mm512_or_si512(tag, _mm512_and_si512(position, _mm512_set1_epi32(BlockBytes - 1)));
  const __m512i block = _mm512_srli_epi32(position, BlockShift);
  for (int b = 0; b < a.blocks; ++b) {
    const __mmask16 mine = _mm512_mask_cmpeq_epi32_mask(hit, block, _mm512_set1_epi32(b));
    _mm512_storeu_si512(a.at[b], _mm512_maskz_compress_epi32(mine, entry));
    a.at[b] += _mm_popcnt_u32(mine);
  }
}

// Primes from `begin` to `end`; Multi: primes below the interval, with several hits per root
// (each at least a block apart, as p >= L); otherwise at most one.
template <int Step, bool Multi>
ALIQUEST_AVX512 void FillAvx512(const FillArgs& a) {
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i interval = _mm512_set1_epi32(static_cast<int>(a.interval));
  for (uint32_t i = a.begin; i < a.end; i += 16) {
    const __mmask16 in =
        a.end - i >= 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << (a.end - i)) - 1);
    const __m512i p = _mm512_maskz_loadu_epi32(in, a.prime + i);
    __m512i r1 = _mm512_maskz_loadu_epi32(in, a.root1 + i);
    __m512i r2 = _mm512_maskz_loadu_epi32(in, a.root2 + i);
    if constexpr (Step != 0) {
      const __m512i d = _mm512_maskz_loadu_epi32(in, a.delta + i);
      r1 = StepRoots<Step>(r1, d, p);
      r2 = StepRoots<Step>(r2, d, p);
      _mm512_mask_storeu_epi32(a.root1 + i, in, r1);
      _mm512_mask_storeu_epi32(a.root2 + i, in, r2);
    }
    const __m128i lg = _mm_maskz_loadu_epi8(in, a.logs + i);
    const __mmask16 live = _mm_mask_test_epi8_mask(in, lg, lg);
    const __m512i tag =
        _mm512_slli_epi32(_mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(i)), lanes), BlockShift);
    for (;;) {
      const __mmask16 h1 = _mm512_mask_cmplt_epu32_mask(live, r1, interval);
      const __mmask16 h2 = _mm512_mask_cmplt_epu32_mask(live, r2, interval);
      if ((h1 | h2) == 0) break;
      Emit(r1, h1, tag, a);
      Emit(r2, h2, tag, a);
      if constexpr (!Multi) break;
      r1 = _mm512_add_epi32(r1, p);
      r2 = _mm512_add_epi32(r2, p);
    }
  }
}

template <int Step>
void FillAllAvx512(FillArgs a, uint32_t wideStart) {
  const uint32_t begin = a.begin, end = a.end;
  a.end = std::min(end, wideStart);
  if (a.begin < a.end) FillAvx512<Step, true>(a);
  a.begin = std::max(begin, wideStart);
  a.end = end;
  if (a.begin < a.end) FillAvx512<Step, false>(a);
}

}  // namespace

void SieveWorker::FillBucketsAvx512(int step, const uint32_t* delta) {
  uint32_t* at[256];
  for (int b = 0; b < c_.blocks; ++b) at[b] = bucket_.data() + static_cast<size_t>(b) * bucketCapacity_;
  FillArgs a{c_.base.prime.data(),
             log_.data(),
             root1_.data(),
             root2_.data(),
             delta,
             c_.largeStart,
             static_cast<uint32_t>(c_.base.prime.size()),
             2 * c_.halfInterval,
             c_.blocks,
             at};
  // Run by run of one logarithm, each block's fill noted after each, for the block sieve.
  const size_t runs = c_.logRunStart.size() - 1;
  for (size_t r = 0; r < runs; ++r) {
    a.begin = c_.logRunStart[r];
    a.end = c_.logRunStart[r + 1];
    if (step > 0) {
      FillAllAvx512<1>(a, c_.wideStart);
    } else if (step < 0) {
      FillAllAvx512<-1>(a, c_.wideStart);
    } else {
      FillAllAvx512<0>(a, c_.wideStart);
    }
    for (int b = 0; b < c_.blocks; ++b) {
      runFill_[static_cast<size_t>(b) * runs + r] =
          static_cast<uint32_t>(at[b] - (bucket_.data() + static_cast<size_t>(b) * bucketCapacity_));
    }
  }
  for (int b = 0; b < c_.blocks; ++b) {
    bucketFill_[b] =
        static_cast<uint32_t>(at[b] - (bucket_.data() + static_cast<size_t>(b) * bucketCapacity_));
    ALIQUEST_CHECK(bucketFill_[b] + 16 <= bucketCapacity_);  // the vector stores' 16 spare entries
  }
}
#else
void SieveWorker::FillBucketsAvx512(int, const uint32_t*) { FillBucketsPortable(); }
#endif

void SieveWorker::FillBucketsPortable() {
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
    ALIQUEST_CHECK(fill[b] + 16 <= capacity);
  }
}

}  // namespace siqs
