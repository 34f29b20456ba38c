#pragma once
// ECM stage two, the standard continuation: with Q the point after stage one, a prime p = i D +- j
// divides the order of Q modulo a prime factor q of n exactly when x([i D] Q) = x([j] Q) mod q,
// so the product of x([i D] Q) - x([j] Q) over the plan's pairs gathers every such p, and one gcd
// per block of giant steps finds q. Baby and giant points are brought to Z = 1 by one inversion
// per block (Montgomery's trick), so each pair costs one product.
#include <cstdint>
#include <vector>

#include "factor/ecm/curve.h"
#include "factor/ecm/outcome.h"
#include "factor/ecm/stage2_plan.h"

namespace ecm {

// Giant steps brought to Z = 1 together, and between two gcds.
constexpr int GiantBlock = 64;
constexpr int Lanes = 4;

// Factor: `factor` a divisor 1 < f < n found from Q's multiples by the plan's primes.
template <typename F, typename Stop, int N = F::Limbs>
Outcome StageTwo(const Curve<F>& curve, const Residue<N>& rCubed, const Point<N>& stageOnePoint,
                 const Stage2Plan& plan, Residue<N>& factor, Stop&& stop) {
  const F& f = *curve.f;
  const Modulus<N>& m = f.m;
  std::vector<Residue<N>> scratch;
  auto failedInverse = [&](const Residue<N>& gcd) {
    factor = gcd;
    return IsProperDivisor(m, factor) ? Outcome::Factor : Outcome::Nothing;
  };
  Residue<N> qx;
  if (!Normalise(f, rCubed, &stageOnePoint, 1, &qx, scratch, factor)) return failedInverse(factor);
  const Point<N> q{qx, m.one};

  // Baby steps: [j] Q for odd j below D / 2, by [j + 2] Q = [j] Q + [2] Q from [j - 2] Q.
  const uint32_t half = plan.d / 2;
  std::vector<Point<N>> babyPoints;
  babyPoints.reserve(plan.babies.size());
  {
    const Point<N> two = Double(curve, q);
    Point<N> previous = q;                          // [j - 2] Q
    Point<N> current = AddToNormal(f, two, q, qx);  // [3] Q
    size_t next = 0;
    if (plan.babies[next] == 1) {
      babyPoints.push_back(q);
      ++next;
    }
    for (uint32_t j = 3; j < half && next < plan.babies.size(); j += 2) {
      if (plan.babies[next] == j) {
        babyPoints.push_back(current);
        ++next;
      }
      const Point<N> following = Add(f, current, two, previous);
      previous = current;
      current = following;
    }
  }
  std::vector<Residue<N>> babyX(babyPoints.size());
  if (!Normalise(f, rCubed, babyPoints.data(), static_cast<int>(babyPoints.size()), babyX.data(), scratch,
                 factor)) {
    return failedInverse(factor);
  }

  // Giant steps: G = [D] Q, then [i D] Q and [(i + 1) D] Q by the ladder on G, then
  // [(i + 2) D] Q = [(i + 1) D] Q + G from [i D] Q.
  Point<N> giantPoint;
  {
    Point<N> unused;
    const uint64_t d = plan.d;
    Ladder(curve, qx, &d, 64 - __builtin_clzll(d), giantPoint, unused, [] { return false; });
  }
  Residue<N> gx;
  if (!Normalise(f, rCubed, &giantPoint, 1, &gx, scratch, factor)) return failedInverse(factor);
  const Point<N> g{gx, m.one};
  Point<N> current;
  Point<N> following;
  {
    const uint64_t i = plan.firstGiant;
    if (i == 1) {
      current = g;
      following = Double(curve, g);
    } else {
      Ladder(curve, gx, &i, 64 - __builtin_clzll(i), current, following, [] { return false; });
    }
  }

  const uint64_t giants = plan.Giants();
  Point<N> block[GiantBlock];
  Residue<N> blockX[GiantBlock];
  Residue<N> product = m.one;
  for (uint64_t first = 0; first < giants; first += GiantBlock) {
    if (stop()) return Outcome::Stopped;
    const int count = static_cast<int>(giants - first < GiantBlock ? giants - first : GiantBlock);
    for (int b = 0; b < count; ++b) {
      block[b] = current;
      const Point<N> after = Add(f, following, g, current);
      current = following;
      following = after;
    }
    if (!Normalise(f, rCubed, block, count, blockX, scratch, factor)) {
      if (IsProperDivisor(m, factor)) return Outcome::Factor;
      // Some giant point is 0 mod every prime of n, or several share the gcd: one at a time.
      for (int b = 0; b < count; ++b) {
        if (!Normalise(f, rCubed, block + b, 1, blockX + b, scratch, factor) && IsProperDivisor(m, factor)) {
          return Outcome::Factor;
        }
      }
      return Outcome::Nothing;
    }
    const Residue<N> before = product;
    // Four products side by side, so that one's multiplication need not wait for another's.
    Residue<N> lane[Lanes] = {product, m.one, m.one, m.one};
    int next = 0;
    for (int b = 0; b < count; ++b) {
      const uint64_t giant = first + static_cast<uint64_t>(b);
      for (uint32_t k = plan.start[giant]; k < plan.start[giant + 1]; ++k) {
        lane[next] = f.Multiply(lane[next], f.Subtract(blockX[b], babyX[plan.pairs[k]]));
        next = (next + 1) % Lanes;
      }
    }
    product = f.Multiply(f.Multiply(lane[0], lane[1]), f.Multiply(lane[2], lane[3]));
    factor = GcdWithModulus(m, f.Canonical(product));
    if (IsProperDivisor(m, factor)) return Outcome::Factor;
    if (factor == m.n) {
      // Every prime of n came in this block: the block again, a gcd after every product.
      product = before;
      for (int b = 0; b < count; ++b) {
        const uint64_t giant = first + static_cast<uint64_t>(b);
        for (uint32_t k = plan.start[giant]; k < plan.start[giant + 1]; ++k) {
          const Residue<N> term = f.Subtract(blockX[b], babyX[plan.pairs[k]]);
          const Residue<N> tried = f.Multiply(product, term);
          factor = GcdWithModulus(m, f.Canonical(tried));
          if (IsProperDivisor(m, factor)) return Outcome::Factor;
          if (!(factor == m.n)) product = tried;  // a term 0 mod n tells nothing: left out
        }
      }
    }
  }
  return Outcome::Nothing;
}

}  // namespace ecm
