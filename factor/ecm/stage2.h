#pragma once
// ECM stage two, the standard continuation: with Q the point after stage one, a prime p = i D +- j
// divides the order of Q modulo a prime factor q of n exactly when x([i D] Q) = x([j] Q) mod q,
// so the product of x([i D] Q) - x([j] Q) over the plan's pairs gathers every such p, and one gcd
// per block of giant steps finds q. Baby and giant points are brought to Z = 1 by one inversion
// per block (Montgomery's trick), so each pair costs one product; a block's products go baby
// by baby over its 64 giant points, which stay in the first-level cache.
#include <cstdint>
#include <vector>

#include "factor/ecm/curve.h"
#include "factor/ecm/outcome.h"
#include "factor/ecm/stage2_plan.h"

namespace ecm {

// Products kept side by side in the accumulator.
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
  if (plan.pairs == 0) return Outcome::Nothing;

  // Baby steps: [j] Q for j in [1, D) prime to D, on the two chains j = 1, 7, 13, .. and
  // j = 5, 11, 17, .. by [j + 6] Q = [j] Q + [6] Q from [j - 6] Q; x([-j] Q) = x([j] Q) starts
  // them from [5] Q and [1] Q.
  std::vector<Point<N>> babyPoints;
  babyPoints.reserve(plan.babies.size());
  {
    const Point<N> two = Double(curve, q);
    const Point<N> three = AddToNormal(f, two, q, qx);
    const Point<N> five = AddToNormal(f, three, two, qx);
    const Point<N> six = Double(curve, three);
    Point<N> before[2] = {five, q};  // [j - 6] Q on each chain
    Point<N> at[2] = {q, five};      // [j] Q
    size_t next = 0;
    for (uint32_t base = 0; next < plan.babies.size(); base += 6) {
      for (int chain = 0; chain < 2; ++chain) {
        const uint32_t j = base + (chain == 0 ? 1 : 5);
        if (next < plan.babies.size() && plan.babies[next] == j) {
          babyPoints.push_back(at[chain]);
          ++next;
        }
        const Point<N> after = Add(f, at[chain], six, before[chain]);
        before[chain] = at[chain];
        at[chain] = after;
      }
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

  const uint64_t giants = plan.giants;
  const size_t babies = plan.babies.size();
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
    const uint64_t* masks = plan.BlockMasks(first / GiantBlock);
    // Four products side by side, so that one's multiplication need not wait for another's.
    Residue<N> lane[Lanes] = {product, m.one, m.one, m.one};
    int next = 0;
    for (size_t k = 0; k < babies; ++k) {
      for (uint64_t bits = masks[k]; bits != 0; bits &= bits - 1) {
        const int b = __builtin_ctzll(bits);
        lane[next] = f.Multiply(lane[next], f.Subtract(blockX[b], babyX[k]));
        next = (next + 1) % Lanes;
      }
    }
    product = f.Multiply(f.Multiply(lane[0], lane[1]), f.Multiply(lane[2], lane[3]));
    factor = GcdWithModulus(m, f.Canonical(product));
    if (IsProperDivisor(m, factor)) return Outcome::Factor;
    if (factor == m.n) {
      // Every prime of n came in this block: the block again, a gcd after every product.
      product = before;
      for (size_t k = 0; k < babies; ++k) {
        for (uint64_t bits = masks[k]; bits != 0; bits &= bits - 1) {
          const Residue<N> term = f.Subtract(blockX[__builtin_ctzll(bits)], babyX[k]);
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
