#include "factor/siqs/polynomial.h"

#include <algorithm>
#include <cmath>

#include "factor/siqs/native64.h"

namespace siqs {
namespace {

uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

PolynomialA MakePolynomialA(const FactorBase& base, const std::vector<uint32_t>& primeIndex) {
  PolynomialA pa;
  pa.primeIndex = primeIndex;
  pa.a = WideFromU64(1);
  for (uint32_t i : primeIndex) pa.a = MultiplySmall(pa.a, base.prime[i]);
  for (uint32_t i : primeIndex) {
    const uint32_t q = base.prime[i];
    Wide rest = pa.a;
    DivideSmall(rest, q);
    const uint64_t inv = InverseMod64(ModSmall(rest, q), q);
    uint64_t gamma = MulMod64(base.root[i], inv, q);
    if (gamma > q / 2) gamma = q - gamma;
    pa.B.push_back(MultiplySmall(rest, gamma));
    pa.gamma.push_back(static_cast<uint32_t>(gamma));
  }
  return pa;
}

SignedWide BValue(const PolynomialA& pa, uint32_t g) {
  const uint32_t gray = GrayCode(g);
  SignedWide b;
  for (size_t l = 0; l < pa.B.size(); ++l) {
    SignedWide term{pa.B[l], l + 1 < pa.B.size() && ((gray >> l) & 1u) != 0};
    b = AddSigned(b, term);
  }
  return b;
}

SignedWide ValueAt(const PolynomialA& pa, const SignedWide& b, int32_t x) {
  const uint64_t ux = static_cast<uint64_t>(x < 0 ? -static_cast<int64_t>(x) : x);
  SignedWide ax{MultiplySmall(pa.a, ux), x < 0 && ux != 0};
  return AddSigned(ax, b);
}

ACoefficientSequence::ACoefficientSequence(const FactorBase& base, double log2Target, uint64_t seed)
    : base_(base), target_(log2Target), state_(seed) {
  const uint32_t size = static_cast<uint32_t>(base.prime.size());
  // Primes of a near 2^10.5 leave the smaller primes to the sieve and give a one more prime
  // than 2^11.5 would, so twice the polynomials for each setup of an a (measured: C60 and C70
  // about 15 % faster; 2^10 was slower again); a small base takes primes from its middle instead.
  const double ideal = std::min(10.5, std::log2(static_cast<double>(base.prime[size / 2])));
  primes_ = std::max(2, static_cast<int>(std::lround(target_ / ideal)));
  // Rounding may ask for primes beyond the base: take one more of them, smaller.
  const double roomy = std::log2(static_cast<double>(base.prime[size * 3 / 4]));
  while (target_ / primes_ > roomy) ++primes_;
  const double q = std::exp2(target_ / primes_);
  uint32_t centre = 2;
  while (centre + 1 < size && base.prime[centre] < q) ++centre;
  // A window with room for many distinct choices of s - 1 primes.
  const uint32_t half = std::max<uint32_t>(12, 4 * primes_);
  low_ = centre > half + 2 ? centre - half : 2;
  high_ = std::min<uint32_t>(size - 1, low_ + 2 * half);
  while (low_ > 2 && base.prime[low_] < 20) ++low_;
}

bool ACoefficientSequence::Generate() {
  const uint32_t size = static_cast<uint32_t>(base_.prime.size());
  for (int attempt = 0; attempt < 200000; ++attempt) {
    if (attempt > 0 && attempt % 200 == 0) {  // the window is crowded: widen it
      if (low_ > 3) --low_;
      if (high_ + 1 < size) ++high_;
    }
    std::vector<uint32_t> pick;
    double bits = 0;
    while (static_cast<int>(pick.size()) < primes_ - 1) {
      const uint32_t i = low_ + static_cast<uint32_t>(SplitMix(state_) % (high_ - low_ + 1));
      if (base_.root[i] == 0 || std::find(pick.begin(), pick.end(), i) != pick.end()) continue;
      pick.push_back(i);
      bits += std::log2(static_cast<double>(base_.prime[i]));
    }
    // The last prime brings a closest to the target.
    const double want = std::exp2(target_ - bits);
    if (want < 20 || want > 2.0 * base_.prime[size - 1]) continue;
    uint32_t best = 0;
    double bestGap = 1e300;
    const uint32_t at = static_cast<uint32_t>(std::lower_bound(base_.prime.begin() + 2, base_.prime.end(),
                                                               static_cast<uint32_t>(std::min(want, 4e9))) -
                                              base_.prime.begin());
    for (uint32_t i = at > 8 ? at - 8 : 2; i < size && i < at + 8; ++i) {
      if (base_.root[i] == 0 || std::find(pick.begin(), pick.end(), i) != pick.end()) continue;
      const double gap = std::fabs(std::log2(base_.prime[i] / want));
      if (gap < bestGap) bestGap = gap, best = i;
    }
    if (best == 0) continue;
    pick.push_back(best);
    std::sort(pick.begin(), pick.end());
    if (used_.insert(pick).second) {
      list_.push_back(pick);
      return true;
    }
  }
  return false;
}

std::vector<uint32_t> ACoefficientSequence::Get(uint32_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  while (list_.size() <= index) {
    if (!Generate()) return {};
  }
  return list_[index];
}

}  // namespace siqs
