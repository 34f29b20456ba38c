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

// The roots and root steps of a new a for a run of primes, in double lanes that the compiler
// vectorises: for p < 2^26 every product of residues is exact below 2^52, and the quotient
// rounded to nearest (by adding 1.5 * 2^52) is floor or floor + 1, so one correction reduces.
constexpr int LaneRun = 128;
constexpr double RoundingShift = 6755399441055744.0;  // 1.5 * 2^52

__attribute__((always_inline)) inline double MulModReal(double a, double b, double p, double pinv) {
  const double product = a * b;
  const double q = (product * pinv + RoundingShift) - RoundingShift;
  const double r = product - q * p;
  return r < 0 ? r + p : r;
}
__attribute__((always_inline)) inline double AddModReal(double a, double b, double p) {
  const double s = a + b;
  return s >= p ? s - p : s;
}

struct LaneInputs {
  const uint32_t* prime;
  const uint32_t* root;
  const double *p, *pinv, *halfMod;
  const double *q, *gamma;  // a's primes and the gamma_l
  size_t s;
  double* scratch;  // (s + 4) * LaneRun
};
struct LaneOutputs {
  uint32_t *ainv, *root1, *root2;
  uint32_t* const* delta;  // s - 1 arrays
};

__attribute__((always_inline)) inline void StartALanesBody(const LaneInputs& in, const LaneOutputs& out,
                                                           uint32_t begin, uint32_t end) {
  const size_t s = in.s;
  double* __restrict prefix = in.scratch;  // (s + 1) rows of LaneRun
  double* __restrict suffix = prefix + (s + 1) * LaneRun;
  double* __restrict bm = suffix + LaneRun;
  double* __restrict ai = bm + LaneRun;
  for (uint32_t i0 = begin; i0 < end; i0 += LaneRun) {
    const uint32_t n = std::min<uint32_t>(LaneRun, end - i0);
    const double* __restrict p = in.p + i0;
    const double* __restrict pinv = in.pinv + i0;
    for (uint32_t k = 0; k < n; ++k) prefix[k] = 1.0;
    for (size_t j = 0; j < s; ++j) {
      const double qj = in.q[j];
      const double* __restrict from = prefix + j * LaneRun;
      double* __restrict to = prefix + (j + 1) * LaneRun;
      for (uint32_t k = 0; k < n; ++k) to[k] = MulModReal(from[k], qj, p[k], pinv[k]);
    }
    // B_l mod p = (the other q_j) gamma_l from the prefix and a running suffix; b = sum B_l.
    for (uint32_t k = 0; k < n; ++k) suffix[k] = 1.0, bm[k] = 0.0;
    for (size_t l = s; l-- > 0;) {
      const double ql = in.q[l], gl = in.gamma[l];
      const double* __restrict pre = prefix + l * LaneRun;
      // The B_l of l < s - 1 wait in their prefix row (no longer needed) for the root steps.
      double* __restrict bl = prefix + l * LaneRun;
      for (uint32_t k = 0; k < n; ++k) {
        const double b = MulModReal(MulModReal(pre[k], suffix[k], p[k], pinv[k]), gl, p[k], pinv[k]);
        bm[k] = AddModReal(bm[k], b, p[k]);
        bl[k] = b;
        suffix[k] = MulModReal(suffix[k], ql, p[k], pinv[k]);
      }
    }
    // a^-1 = a^(p - 2) mod p, 0 when p divides a; primes ascend, so the last has the most bits.
    const double* __restrict am = prefix + s * LaneRun;
    const uint32_t* __restrict prime = in.prime + i0;
    const int bits = 32 - __builtin_clz(prime[n - 1]);
    for (uint32_t k = 0; k < n; ++k) ai[k] = 1.0;
    for (int bit = bits - 1; bit >= 0; --bit) {
      for (uint32_t k = 0; k < n; ++k) {
        const double square = MulModReal(ai[k], ai[k], p[k], pinv[k]);
        const double times = MulModReal(square, am[k], p[k], pinv[k]);
        ai[k] = (((prime[k] - 2) >> bit) & 1u) != 0 ? times : square;
      }
    }
    for (size_t l = 0; l + 1 < s; ++l) {
      const double* __restrict bl = prefix + l * LaneRun;
      uint32_t* __restrict delta = out.delta[l] + i0;
      for (uint32_t k = 0; k < n; ++k) {
        delta[k] = static_cast<uint32_t>(MulModReal(AddModReal(bl[k], bl[k], p[k]), ai[k], p[k], pinv[k]));
      }
    }
    const uint32_t* __restrict root = in.root + i0;
    const double* __restrict halfMod = in.halfMod + i0;
    uint32_t* __restrict ainv = out.ainv + i0;
    uint32_t* __restrict root1 = out.root1 + i0;
    uint32_t* __restrict root2 = out.root2 + i0;
    for (uint32_t k = 0; k < n; ++k) {
      const double t = root[k];
      const double u1 = AddModReal(t, p[k] - bm[k], p[k]);
      const double u2 = AddModReal(t == 0 ? 0.0 : p[k] - t, p[k] - bm[k], p[k]);
      const double r1 = AddModReal(MulModReal(ai[k], u1, p[k], pinv[k]), halfMod[k], p[k]);
      const double r2 = AddModReal(MulModReal(ai[k], u2, p[k], pinv[k]), halfMod[k], p[k]);
      const bool divides = am[k] == 0;
      ainv[k] = static_cast<uint32_t>(ai[k]);
      root1[k] = divides ? 0u : static_cast<uint32_t>(r1);
      root2[k] = divides ? 0u : static_cast<uint32_t>(r2);
    }
  }
}
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx512f,avx512vl,avx512dq")))
#endif
void StartALanesAvx512(const LaneInputs& in, const LaneOutputs& out, uint32_t begin, uint32_t end) {
  StartALanesBody(in, out, begin, end);
}
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2")))
#endif
void StartALanesAvx2(const LaneInputs& in, const LaneOutputs& out, uint32_t begin, uint32_t end) {
  StartALanesBody(in, out, begin, end);
}
void StartALanesPortable(const LaneInputs& in, const LaneOutputs& out, uint32_t begin, uint32_t end) {
  StartALanesBody(in, out, begin, end);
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
  twiceB_.clear();
  for (const Wide& bl : pa_.B) twiceB_.push_back(MultiplySmall(bl, 2));
  log_ = c_.logp;
  for (uint32_t i : primes) log_[i] = 0;
  const size_t s = primes.size();
  const uint32_t size = static_cast<uint32_t>(c_.base.prime.size());
  delta_.assign(s - 1, std::vector<uint32_t>(size, 0));
  // Everything modulo p from a's primes q_j and the gamma_l alone: a = prod q_j and
  // B_l = (a / q_l) gamma_l, the product of the other q_j taken from prefix and suffix products.
  std::vector<uint32_t> q(s), prefix(s + 1), suffix(s + 1), bl(s);
  for (size_t j = 0; j < s; ++j) q[j] = c_.base.prime[primes[j]];
  std::vector<double> qReal(s), gammaReal(s);
  std::vector<uint32_t*> deltas(s);
  for (size_t j = 0; j < s; ++j) qReal[j] = q[j], gammaReal[j] = pa_.gamma[j];
  for (size_t l = 0; l + 1 < s; ++l) deltas[l] = delta_[l].data();
  lanes_.resize((s + 4) * LaneRun);
  const LaneInputs in{c_.base.prime.data(),
                      c_.base.root.data(),
                      c_.primeReal.data(),
                      c_.primeInverse.data(),
                      c_.halfIntervalMod.data(),
                      qReal.data(),
                      gammaReal.data(),
                      s,
                      lanes_.data()};
  const LaneOutputs out{ainv_.data(), root1_.data(), root2_.data(), deltas.data()};
  (c_.vectors >= 2   ? StartALanesAvx512
   : c_.vectors >= 1 ? StartALanesAvx2
                     : StartALanesPortable)(in, out, 2, c_.realEnd);
  // Primes of 2^26 and more (factor bases far beyond the table's) in 64-bit words.
  for (uint32_t i = c_.realEnd; i < size; ++i) {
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
  // b changes by 2 B_v: one sum instead of b's s terms again.
  b_ = AddSigned(b_, SignedWide{twiceB_[v], minus});
  step = minus ? 1 : -1;
  delta = delta_[v].data();
  // With AVX-512 the bucket fill steps the primes from largeStart on itself.
  const uint32_t end = c_.vectors >= 2 ? c_.largeStart : static_cast<uint32_t>(c_.base.prime.size());
  (c_.vectors >= 1 ? MoveRootsAvx2 : MoveRootsPortable)(minus, c_.base.prime.data(), delta, root1_.data(),
                                                        root2_.data(), 2, end);
}

}  // namespace siqs
