#include "factor/siqs/sieve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "factor/siqs/native64.h"

namespace siqs {
namespace {

// Primes below this are not sieved: they hit too often for their small logarithms.
constexpr uint32_t SmallPrimeLimit = 32;

uint32_t AddMod(uint32_t r, uint32_t d, uint32_t p) {
  const uint32_t s = r + d;
  return s >= p ? s - p : s;
}
uint32_t SubtractMod(uint32_t r, uint32_t d, uint32_t p) {
  return r >= d ? r - d : r + p - d;
}

}  // namespace

double TargetLog2OfA(const SieveContext& c) {
  return 0.5 * (Log2(c.kN) + 1.0) - std::log2(static_cast<double>(c.halfInterval));
}

void SetupSieve(SieveContext& c, const SiqsParameters& parameters) {
  const uint32_t size = static_cast<uint32_t>(c.base.prime.size());
  c.blocks = std::max(1, parameters.blocks);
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
  c.largeStart = c.smallEnd;
  while (c.largeStart < size && c.base.prime[c.largeStart] < BlockBytes) ++c.largeStart;
  // Logarithms scaled so that a full value is about 100: the threshold then stays below 128.
  const double scale = std::min(2.0, 100.0 / logQ);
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
  c.doubleBound = parameters.doubleLarge
                      ? static_cast<uint64_t>(std::min(std::pow(static_cast<double>(c.largeBound), 1.8), 4e18))
                      : 0;
}

SieveWorker::SieveWorker(const SieveContext& context)
    : c_(context), bucket_(static_cast<size_t>(context.blocks)) {
  const size_t size = c_.base.prime.size();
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
  for (uint32_t i = 2; i < size; ++i) {
    const uint32_t p = c_.base.prime[i];
    const uint32_t am = ModSmall(pa_.a, p);
    if (am == 0) {
      ainv_[i] = 0;
      root1_[i] = root2_[i] = 0;
      continue;
    }
    const uint64_t ai = InverseMod64(am, p);
    ainv_[i] = static_cast<uint32_t>(ai);
    for (size_t l = 0; l + 1 < s; ++l) {
      delta_[l][i] = static_cast<uint32_t>(MulMod64(2 * ModSmall(pa_.B[l], p) % p, ai, p));
    }
    uint64_t bm = ModSmall(b_.magnitude, p);
    if (b_.negative && bm != 0) bm = p - bm;
    const uint64_t mm = c_.halfInterval % p;
    const uint64_t t = c_.base.root[i];
    root1_[i] = static_cast<uint32_t>((MulMod64(ai, (t + p - bm) % p, p) + mm) % p);
    root2_[i] = static_cast<uint32_t>((MulMod64(ai, (2 * uint64_t{p} - t - bm) % p, p) + mm) % p);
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
    const uint32_t* d = delta_[v].data();
    const uint32_t* prime = c_.base.prime.data();
    uint32_t* r1 = root1_.data();
    uint32_t* r2 = root2_.data();
    if (minus) {
      for (uint32_t i = 2; i < size; ++i) {
        r1[i] = AddMod(r1[i], d[i], prime[i]);
        r2[i] = AddMod(r2[i], d[i], prime[i]);
      }
    } else {
      for (uint32_t i = 2; i < size; ++i) {
        r1[i] = SubtractMod(r1[i], d[i], prime[i]);
        r2[i] = SubtractMod(r2[i], d[i], prime[i]);
      }
    }
  }
  FillBuckets();
  std::copy(root1_.begin(), root1_.end(), next1_.begin());
  std::copy(root2_.begin(), root2_.end(), next2_.begin());
  for (int block = 0; block < c_.blocks; ++block) {
    SieveBlock(block);
    ScanBlock(block, out);
  }
  ++polynomial_;
  return polynomial_ < count_;
}

void SieveWorker::FillBuckets() {
  for (auto& b : bucket_) b.clear();
  const uint32_t size = static_cast<uint32_t>(c_.base.prime.size());
  const uint32_t interval = 2 * c_.halfInterval;
  for (uint32_t i = c_.largeStart; i < size; ++i) {
    if (log_[i] == 0) continue;
    const uint32_t p = c_.base.prime[i];
    for (uint32_t j = root1_[i]; j < interval; j += p) {
      bucket_[j >> BlockShift].push_back((i << BlockShift) | (j & (BlockBytes - 1)));
    }
    for (uint32_t j = root2_[i]; j < interval; j += p) {
      bucket_[j >> BlockShift].push_back((i << BlockShift) | (j & (BlockBytes - 1)));
    }
  }
}

void SieveWorker::SieveBlock(int block) {
  std::memset(sieve_, c_.initialByte, BlockBytes);
  const uint32_t* prime = c_.base.prime.data();
  for (uint32_t i = c_.smallEnd; i < c_.largeStart; ++i) {
    const uint32_t p = prime[i];
    const uint8_t lg = log_[i];
    uint32_t j = next1_[i];
    for (; j < static_cast<uint32_t>(BlockBytes); j += p) sieve_[j] += lg;
    next1_[i] = j - BlockBytes;
    j = next2_[i];
    for (; j < static_cast<uint32_t>(BlockBytes); j += p) sieve_[j] += lg;
    next2_[i] = j - BlockBytes;
  }
  for (uint32_t e : bucket_[block]) sieve_[e & (BlockBytes - 1)] += c_.logp[e >> BlockShift];
}

void SieveWorker::ScanBlock(int block, std::vector<Relation>& out) {
  constexpr uint64_t high = 0x8080808080808080ull;
  for (int k = 0; k < BlockBytes; k += 32) {
    uint64_t w[4];
    std::memcpy(w, sieve_ + k, 32);
    if (((w[0] | w[1] | w[2] | w[3]) & high) == 0) continue;
    for (int j = k; j < k + 32; ++j) {
      if (sieve_[j] & 0x80) TryCandidate(block, static_cast<uint32_t>(j), out);
    }
  }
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
    if (DivideSmall(v, c_.base.prime[i]) != 0) return;  // never: a divides every value
  }
  Relation r;
  r.aIndex = aIndex_;
  r.polynomial = polynomial_;
  r.x = x;
  if (cmp < 0) r.columns.push_back(SignColumn);
  while ((v.limb[0] & 1u) == 0) {
    DivideSmall(v, 2);
    r.columns.push_back(TwoColumn);
  }
  const uint32_t* prime = c_.base.prime.data();
  const uint32_t* inverse = c_.base.inverse.data();
  const uint32_t* bound = c_.base.bound.data();
  auto divideOut = [&](uint32_t i) {
    const uint32_t p = prime[i];
    for (;;) {
      Wide q = v;
      if (DivideSmall(q, p) != 0) break;
      v = q;
      r.columns.push_back(i);
    }
  };
  for (uint32_t i = 2; i < c_.largeStart; ++i) {
    const uint32_t p = prime[i];
    // p | (pos - root) exactly when (pos + p - root) * p^-1 mod 2^32 <= (2^32 - 1) / p.
    const bool hit = (pos + p - root1_[i]) * inverse[i] <= bound[i] ||
                     (pos + p - root2_[i]) * inverse[i] <= bound[i];
    if (hit) divideOut(i);
  }
  for (uint32_t i : pa_.primeIndex) {
    divideOut(i);
    r.columns.push_back(i);  // the factor a itself
  }
  for (uint32_t e : bucket_[block]) {
    if ((e & (BlockBytes - 1)) == offset) divideOut(e >> BlockShift);
  }
  if (v.size > 1) return;
  const uint64_t rest = v.limb[0];
  if (rest == 1) {
    // full relation
  } else if (rest < c_.largeBound) {
    r.large[1] = rest;
  } else if (rest < c_.doubleBound && !IsPrime64(rest)) {
    const uint64_t f = SplitComposite64(rest);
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
