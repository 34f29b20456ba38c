// SmallEcmFindFactor: every curve on the fixed-size Montgomery kernels of its limb count, the
// stage-one multiplier and the stage-two pairs built once per bound and kept.
//
// Stage one: the ladder over k = prod p^e (p^e <= B1) from the curve's point with Z = 1, so
// each step is one differential addition with a known difference (3 products and 2 squares)
// and one doubling (3 products and 2 squares); the ladder's two points trade places by a
// masked swap, not a branch, since k's bits follow no pattern the processor could learn.
// Stage two: every prime q in (B1, B2] is i D +- j with D = 210 and j < 105 prime to D; the
// points j Q are the baby steps, i D Q the giant steps, and x(i D Q) = x(j Q) exactly when
// (i D -+ j) Q is the point at infinity modulo a prime of n. One product per pair (i, j):
// (X_i - X_j)(Z_i + Z_j) - X_i Z_i + X_j Z_j = X_i Z_j - X_j Z_i, the pairs of a bound listed
// once as a mask of the j per i. One gcd per curve, of stage one's Z times stage two's
// product; stage one's own gcd only when that one is n.
#include "factor/small_ecm.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "bignum/limbs.h"
#include "bignum/modular_inverse.h"
#include "bignum/montgomery.h"
#include "factor/ecm/primes.h"
#include "factor/factor_status.h"
#include "factor/small_field.h"

namespace {

constexpr uint32_t GiantStep = 210;
constexpr int BabyCount = 24;
constexpr uint32_t Baby[BabyCount] = {1,  11, 13, 17, 19, 23, 29, 31, 37, 41, 43,  47,
                                      53, 59, 61, 67, 71, 73, 79, 83, 89, 97, 101, 103};

struct Stage2Pairs {
  uint32_t firstGiant = 0;
  std::vector<uint32_t> masks;  // masks[i - firstGiant]: bit b for the pair (i, Baby[b])
};

// The prime-power product of each B1 and the pairs of each (B1, B2), kept for the program's
// run; entries are never removed, so the references handed out stay valid.
std::mutex cacheMutex;

const std::vector<uint64_t>& ProductFor(uint32_t b1) {
  static std::map<uint32_t, std::unique_ptr<const std::vector<uint64_t>>> kept;
  const std::lock_guard<std::mutex> lock(cacheMutex);
  auto& entry = kept[b1];
  if (!entry) entry = std::make_unique<const std::vector<uint64_t>>(ecm::PrimePowerProduct(b1).value());
  return *entry;
}

const Stage2Pairs& PairsFor(uint32_t b1, uint32_t b2) {
  static std::map<uint64_t, std::unique_ptr<const Stage2Pairs>> kept;
  const std::lock_guard<std::mutex> lock(cacheMutex);
  auto& entry = kept[(static_cast<uint64_t>(b1) << 32) | b2];
  if (entry) return *entry;
  auto pairs = std::make_unique<Stage2Pairs>();
  int indexOf[GiantStep / 2] = {};
  for (int b = 0; b < BabyCount; ++b) indexOf[Baby[b]] = b;
  // i = 0 would stand for the point at infinity: the primes below 105 above b1 are left out.
  pairs->firstGiant = std::max<uint32_t>(1, (b1 + 1 + GiantStep / 2) / GiantStep);
  const uint32_t lastGiant = (b2 + GiantStep / 2) / GiantStep;
  pairs->masks.assign(lastGiant >= pairs->firstGiant ? lastGiant - pairs->firstGiant + 1 : 0, 0);
  const std::vector<uint64_t> primes = ecm::OddPrimes(b2).value();
  for (const uint64_t q : primes) {
    if (q <= b1 || q < GiantStep / 2) continue;
    const uint32_t i = static_cast<uint32_t>((q + GiantStep / 2) / GiantStep);
    const int64_t offset = static_cast<int64_t>(q) - static_cast<int64_t>(i) * GiantStep;
    const uint32_t j = static_cast<uint32_t>(offset < 0 ? -offset : offset);
    pairs->masks[i - pairs->firstGiant] |= uint32_t{1} << indexOf[j];
  }
  entry = std::move(pairs);
  return *entry;
}

template <typename F>
struct Point {
  typename F::Value x, z;
};

// The arithmetic of one curve on the field F: (A + 2) / 4 and the base point (x : 1).
template <typename F>
struct Curve {
  using V = typename F::Value;
  const F& f;
  V a24;
  V x;

  MONTGOMERY_INLINE Point<F> Double(const Point<F>& p) const {
    const V s = f.Square(f.Add(p.x, p.z));
    const V d = f.Square(f.Subtract(p.x, p.z));
    const V t = f.Subtract(s, d);  // 4 X Z
    return {f.Multiply(s, d), f.Multiply(t, f.Add(d, f.Multiply(a24, t)))};
  }
  // p + q from their difference.
  MONTGOMERY_INLINE Point<F> Sum(const Point<F>& p, const Point<F>& q, const Point<F>& difference) const {
    const V u = f.Multiply(f.Subtract(p.x, p.z), f.Add(q.x, q.z));
    const V v = f.Multiply(f.Add(p.x, p.z), f.Subtract(q.x, q.z));
    return {f.Multiply(difference.z, f.Square(f.Add(u, v))),
            f.Multiply(difference.x, f.Square(f.Subtract(u, v)))};
  }
  // p + q when their difference is the base point (x : 1).
  MONTGOMERY_INLINE Point<F> SumFromBase(const Point<F>& p, const Point<F>& q) const {
    const V u = f.Multiply(f.Subtract(p.x, p.z), f.Add(q.x, q.z));
    const V v = f.Multiply(f.Add(p.x, p.z), f.Subtract(q.x, q.z));
    return {f.Square(f.Add(u, v)), f.Multiply(x, f.Square(f.Subtract(u, v)))};
  }
};

template <typename F>
inline void SwapIf(uint64_t mask, Point<F>& a, Point<F>& b) {
  small::SwapIf(mask, a.x, b.x);
  small::SwapIf(mask, a.z, b.z);
}

// The poll is asked every PollLimbs limbs of stage one's multiplier and every PollGiants giant
// steps of stage two: about a millisecond of a large curve on three limbs, so that a curve of
// the ladder's top bounds (over 0.1 s) still stops within the poll's pace.
constexpr int PollLimbs = 256;
constexpr size_t PollGiants = 1024;

// k P for the base point P by the ladder over k's bits (top limb non-zero); false when the
// poll answered true on the way.
template <typename F>
bool StageOne(const Curve<F>& c, const std::vector<uint64_t>& k, const std::function<bool()>& poll,
              Point<F>& result) {
  Point<F> r0{c.x, c.f.One()};
  Point<F> r1 = c.Double(r0);
  const int top = 63 - __builtin_clzll(k.back());
  uint64_t previous = 0;
  for (int limb = static_cast<int>(k.size()) - 1; limb >= 0; --limb) {
    if (limb % PollLimbs == PollLimbs - 1 && poll && poll()) return false;
    const uint64_t word = k[limb];
    for (int b = limb == static_cast<int>(k.size()) - 1 ? top - 1 : 63; b >= 0; --b) {
      const uint64_t bit = (word >> b) & 1;
      SwapIf(0 - (bit ^ previous), r0, r1);
      previous = bit;
      r1 = c.SumFromBase(r0, r1);
      r0 = c.Double(r0);
    }
  }
  SwapIf(0 - previous, r0, r1);
  result = r0;
  return true;
}

// The product over the pairs of (B1, B2) of X_i Z_j - X_j Z_i for the stage-one point q; false
// when the poll answered true on the way.
template <typename F>
bool StageTwo(const Curve<F>& c, const Point<F>& q, const Stage2Pairs& pairs,
              const std::function<bool()>& poll, typename F::Value& result) {
  using V = typename F::Value;
  const F& f = c.f;
  // The odd multiples q, 3 q, .. 103 q, each from the one two before: (j + 2) q = j q + 2 q
  // with the difference (j - 2) q; the baby steps keep those prime to 210.
  Point<F> baby[BabyCount];
  V babyProduct[BabyCount];
  const Point<F> twice = c.Double(q);
  Point<F> before = q;                // (j - 2) q
  Point<F> odd = c.Sum(twice, q, q);  // j q, from j = 3
  Point<F> at101{};
  baby[0] = q;
  babyProduct[0] = f.Multiply(q.x, q.z);
  int next = 1;
  for (uint32_t j = 3;; j += 2) {
    if (next < BabyCount && Baby[next] == j) {
      baby[next] = odd;
      babyProduct[next] = f.Multiply(odd.x, odd.z);
      ++next;
    }
    if (j == 101) at101 = odd;
    if (j == 103) break;
    const Point<F> sum = c.Sum(odd, twice, before);
    before = odd;
    odd = sum;
  }
  // G = 210 q = 2 (103 q + 2 q), the sum from the difference 101 q.
  const Point<F> giant = c.Double(c.Sum(odd, twice, at101));
  // The ladder to (i G, (i + 1) G) for the first giant index i.
  Point<F> r0 = giant;
  Point<F> r1 = c.Double(giant);
  const uint32_t first = pairs.firstGiant;
  for (int b = 30 - __builtin_clz(first); b >= 0; --b) {
    if ((first >> b) & 1) {
      r0 = c.Sum(r0, r1, giant);
      r1 = c.Double(r1);
    } else {
      r1 = c.Sum(r0, r1, giant);
      r0 = c.Double(r0);
    }
  }
  V product = f.One();
  for (size_t step = 0; step < pairs.masks.size(); ++step) {
    if (step % PollGiants == PollGiants - 1 && poll && poll()) return false;
    uint32_t mask = pairs.masks[step];
    if (mask != 0) {
      const V xz = f.Multiply(r0.x, r0.z);
      while (mask != 0) {
        const int b = __builtin_ctz(mask);
        mask &= mask - 1;
        const V t = f.Multiply(f.Subtract(r0.x, baby[b].x), f.Add(r0.z, baby[b].z));
        // (t + X_j Z_j) - X_i Z_i: a sum of two products, then a difference, within the bounds.
        product = f.Multiply(product, f.Subtract(f.Add(t, babyProduct[b]), xz));
      }
    }
    const Point<F> after = c.Sum(r1, giant, r0);
    r0 = r1;
    r1 = after;
  }
  result = product;
  return true;
}

// True when g (a divisor of n, canonical) is neither 1 nor n.
template <typename F>
bool IsProper(const F& f, const typename F::Value& g) {
  typename F::Value one{};
  small::LoadLimbs(std::array<uint64_t, 3>{1, 0, 0}.data(), one);
  return !(g == one) && !(g == f.Modulus()) && !(g == typename F::Value{});
}

uint64_t Sigma(uint64_t curve) {
  // SplitMix64 of a fixed seed and the index; sigma in [6, 2^32 + 6) avoids 0, +-1, +-3, +-5.
  uint64_t z = 0x5EED'5A11'EC00'2026ull + curve * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return 6 + (z >> 32);
}

enum class CurveResult { Factor, Nothing, Made };

// Suyama's curve for sigma: u = sigma^2 - 5, v = 4 sigma, the point (u^3 : v^3) and
// (A + 2) / 4 = (v - u)^3 (3 u + v) / (16 u^3 v), both from one inversion of 16 u^3 v^4. Every
// value is brought below n, as the inversion wants them.
template <typename F>
CurveResult MakeCurve(const F& f, const typename F::Value& rCubed, uint64_t sigma, typename F::Value& a24,
                      typename F::Value& x, typename F::Value& factor) {
  using V = typename F::Value;
  constexpr int N = F::Limbs;
  auto mul = [&f](const V& a, const V& b) { return f.Canonical(f.Multiply(a, b)); };
  auto add = [&f](const V& a, const V& b) { return f.Canonical(f.Add(a, b)); };
  auto sub = [&f](const V& a, const V& b) { return f.Canonical(f.Subtract(a, b)); };
  const V s = f.Canonical(f.ToForm(sigma));
  const V one = f.Canonical(f.One());
  const V two = add(one, one);
  const V four = add(two, two);
  const V five = add(four, one);
  const V sixteen = add(add(four, four), add(four, four));
  const V u = sub(mul(s, s), five);
  const V v = mul(four, s);
  const V u3 = mul(mul(u, u), u);
  const V v3 = mul(mul(v, v), v);
  const V w = mul(mul(sixteen, u3), v);  // 16 u^3 v
  uint64_t d[3] = {}, n[3] = {}, inverseLimbs[3] = {};
  small::StoreLimbs(mul(w, v3), d);
  small::StoreLimbs(f.Modulus(), n);
  if (!modinverse::InverseModOdd<N>(d, n, inverseLimbs)) {
    small::LoadLimbs(inverseLimbs, factor);  // the gcd
    return IsProper(f, factor) ? CurveResult::Factor : CurveResult::Nothing;
  }
  V inverse;
  small::LoadLimbs(inverseLimbs, inverse);
  inverse = mul(inverse, rCubed);  // (D R)^-1 R^3 / R = D^-1 R
  x = mul(mul(u3, w), inverse);
  const V vu = sub(v, u);
  const V vu3 = mul(mul(vu, vu), vu);
  const V t = add(add(add(u, u), u), v);
  a24 = mul(mul(mul(vu3, t), v3), inverse);
  return x == V{} ? CurveResult::Nothing : CurveResult::Made;
}

template <typename F>
uint16_t Run(const F& f, const SmallEcmLevel& level, uint64_t firstCurve, const std::function<bool()>& poll,
             BigNumber& found) {
  using V = typename F::Value;
  const std::vector<uint64_t>& k = ProductFor(level.b1);
  const Stage2Pairs* pairs = level.b2 > level.b1 ? &PairsFor(level.b1, level.b2) : nullptr;
  auto report = [&found](const V& g) {
    found = small::CellOf(g, F::Limbs);
    return FactorComplete;
  };
  const V rCubed = f.Canonical(f.Multiply(f.RSquared(), f.RSquared()));  // R^4 / R
  for (uint32_t i = 0; i < level.curves; ++i) {
    if (poll && poll()) return FactorInterrupted;
    Curve<F> c{f, {}, {}};
    V g;
    const CurveResult made = MakeCurve(f, rCubed, Sigma(firstCurve + i), c.a24, c.x, g);
    if (made == CurveResult::Factor) return report(g);
    if (made == CurveResult::Nothing) continue;  // no curve modulo n
    Point<F> q;
    if (!StageOne(c, k, poll, q)) return FactorInterrupted;
    V product = q.z;
    if (pairs != nullptr) {
      V second;
      if (!StageTwo(c, q, *pairs, poll, second)) return FactorInterrupted;
      product = f.Multiply(product, second);
    }
    g = small::GcdWith(f.Canonical(product), f.Modulus());
    if (IsProper(f, g)) return report(g);
    if (g == f.Modulus() && pairs != nullptr) {
      // Every prime of n at once: stage one alone may have found only some.
      g = small::GcdWith(f.Canonical(q.z), f.Modulus());
      if (IsProper(f, g)) return report(g);
    }
  }
  return FactorFailed;
}

}  // namespace

uint16_t SmallEcmFindFactor(const BigNumber& n, const SmallEcmLevel& level, uint64_t firstCurve,
                            const std::function<bool()>& poll, BigNumber& factor) {
  uint64_t all[limbs::CellLimbs];
  const int count = limbs::Load(n, all);
  if (count == 0 || count > 3 || (all[0] & 1) == 0 || (count == 1 && all[0] < 49) || level.b1 < 2) {
    return FactorFailed;
  }
  return small::WithSmallField(
      n, [&](const auto& field) { return Run(field, level, firstCurve, poll, factor); });
}
