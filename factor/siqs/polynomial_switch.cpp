// Switching polynomials: the roots of every prime for a new a from a's primes alone, and for
// each further b of that a one root step per prime in Gray-code order.
#include <algorithm>

#include "factor/siqs/native64.h"
#include "factor/siqs/sieve.h"

namespace siqs {
namespace {

uint32_t AddMod(uint32_t r, uint32_t d, uint32_t p) {
  const uint32_t s = r + d;
  return s >= p ? s - p : s;
}
uint32_t SubtractMod(uint32_t r, uint32_t d, uint32_t p) { return r >= d ? r - d : r + p - d; }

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
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2")))
#endif
void MoveRootsAvx2(bool minus, const uint32_t* prime, const uint32_t* d, uint32_t* r1, uint32_t* r2,
                   uint32_t begin, uint32_t end) {
  MoveRootsBody(minus, prime, d, r1, r2, begin, end);
}
void MoveRootsPortable(bool minus, const uint32_t* prime, const uint32_t* d, uint32_t* r1, uint32_t* r2,
                       uint32_t begin, uint32_t end) {
  MoveRootsBody(minus, prime, d, r1, r2, begin, end);
}

}  // namespace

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

void SieveWorker::SwitchPolynomial(int& step, const uint32_t*& delta) {
  // One B_v changes sign: every root moves by 2 B_v / a mod p.
  const int v = __builtin_ctz(polynomial_);
  const bool minus = ((GrayCode(polynomial_) >> v) & 1u) != 0;
  b_ = BValue(pa_, polynomial_);
  step = minus ? 1 : -1;
  delta = delta_[v].data();
  // With AVX-512 the bucket fill steps the primes from largeStart on itself.
  const uint32_t end = c_.vectors >= 2 ? c_.largeStart : static_cast<uint32_t>(c_.base.prime.size());
  (c_.vectors >= 1 ? MoveRootsAvx2 : MoveRootsPortable)(minus, c_.base.prime.data(), delta, root1_.data(),
                                                        root2_.data(), 2, end);
}

}  // namespace siqs
