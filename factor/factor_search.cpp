// Pollard's rho in Brent's form: v -> v^2 + c mod n from the start value `initialValue`, stages
// of length r = 1, 2, 4, .. 32768, the differences of `gcdPeriod` steps multiplied into one
// product per gcd, and a step-by-step replay of the last batch when that gcd is n itself.
//
// The values are kept in Montgomery form; R is a unit modulo n, so every difference and every
// product is the plain one times a unit and each gcd is the same. To save gcds, the products
// of up to GroupBatches batches are kept and one gcd is taken for all of them: the product only
// gains factors, so when that gcd is 1 each batch's gcd was 1, and otherwise the first batch
// whose own gcd exceeds 1 is found from the kept products. The result is the plain one.
#include "factor/factor_search.h"

#include <algorithm>

#include "bignum/modular.h"
#include "factor/factorise.h"
#include "factor/limbs.h"
#include "factor/mont128.h"
#include "factor/mont64.h"
#include "factor/probable_prime.h"
#include "console/parameters.h"

namespace {

constexpr int LastStage = 32768;
constexpr int GroupBatches = 16;

enum class Attempt { Found, Failed, Interrupted };

// Null when the caller gave no poll, so that a step without one costs a single test.
using Poll = std::function<bool()>;

// One-limb moduli.
struct Rho64 {
  Mont64 m;
  uint64_t c;  // the shift, in form
};

inline void RhoStep(const Rho64& a, uint64_t& y) { y = Mont64Add(a.m, Mont64Multiply(a.m, y, y), a.c); }
inline void RhoAccumulate(const Rho64& a, uint64_t& q, uint64_t y, uint64_t x) {
  q = Mont64Multiply(a.m, q, Mont64Subtract(a.m, y, x));
}
inline void RhoGcd(const Rho64& a, uint64_t v, uint64_t& g) { g = Gcd64(v, a.m.n); }
inline void RhoDiffGcd(const Rho64& a, uint64_t y, uint64_t x, uint64_t& g) {
  g = Gcd64(Mont64Subtract(a.m, y, x), a.m.n);
}
inline bool GcdIsOne(uint64_t g) { return g == 1; }
inline bool GcdIsModulus(const Rho64& a, uint64_t g) { return g == a.m.n; }
inline bool CandidateIsPrime(uint64_t g) {
  return IsProbablePrime64(g, ProbablePrimeBases(g >> 32 == 0));
}

// Two-limb moduli.
struct Rho128 {
  Mont128 m;
  U128 c;  // the shift, in form
};

inline void RhoStep(const Rho128& a, U128& y) { y = Mont128Add(a.m, Mont128Multiply(a.m, y, y), a.c); }
inline void RhoAccumulate(const Rho128& a, U128& q, U128 y, U128 x) {
  q = Mont128Multiply(a.m, q, Mont128Subtract(a.m, y, x));
}
inline void RhoGcd(const Rho128& a, U128 v, U128& g) { g = Gcd128(v, a.m.n); }
inline void RhoDiffGcd(const Rho128& a, U128 y, U128 x, U128& g) { g = Gcd128(Mont128Subtract(a.m, y, x), a.m.n); }
inline bool GcdIsOne(U128 g) { return g == 1; }
inline bool GcdIsModulus(const Rho128& a, U128 g) { return g == a.m.n; }
inline bool CandidateIsPrime(U128 g) { return IsProbablePrime(U128ToCell(g)); }

// Wider moduli, on the Montgomery context of the arithmetic.
struct RhoWide {
  ModContext context;
  ModResidue c;
  BigNumber n;
};

inline void RhoStep(const RhoWide& a, ModResidue& y) {
  ModSquare(a.context, y, y);
  ModAdd(a.context, y, a.c, y);
}
inline void RhoAccumulate(const RhoWide& a, ModResidue& q, const ModResidue& y, const ModResidue& x) {
  ModResidue d;
  ModSubtract(a.context, y, x, d);
  ModMultiply(a.context, q, d, q);
}
inline void RhoGcd(const RhoWide& a, const ModResidue& v, BigNumber& g) {
  BigNumber value;
  LimbsToCell(v.limb, a.context.limbs, value);
  GcdBig(value, a.n, g);
}
inline void RhoDiffGcd(const RhoWide& a, const ModResidue& y, const ModResidue& x, BigNumber& g) {
  ModResidue d;
  ModSubtract(a.context, y, x, d);
  RhoGcd(a, d, g);
}
inline bool GcdIsOne(const BigNumber& g) { return g.length == 2 && g.word[0] == 1; }
inline bool GcdIsModulus(const RhoWide& a, const BigNumber& g) { return CompareBig(g, a.n) == BigEqual; }
inline bool CandidateIsPrime(const BigNumber& g) { return IsProbablePrime(g); }

// After a batch gave the gcd g > 1: g itself, or the first step of the batch from ys whose
// difference to x has a gcd above 1 with n; a candidate must be a probable prime.
template <typename A, typename R, typename G>
Attempt Conclude(const A& a, const R& x, R ys, int steps, const Poll* poll, G& g) {
  if (GcdIsModulus(a, g)) {
    for (int i = 0;; ++i) {
      if (i == steps) return Attempt::Failed;  // cannot happen: one of these steps divides
      RhoStep(a, ys);
      if (poll && (*poll)()) return Attempt::Interrupted;
      RhoDiffGcd(a, ys, x, g);
      if (!GcdIsOne(g)) break;
    }
    if (GcdIsModulus(a, g)) return Attempt::Failed;
  }
  return CandidateIsPrime(g) ? Attempt::Found : Attempt::Failed;
}

// One attempt from y (the start value in form); `one` is 1 in form.
template <typename A, typename R, typename G>
Attempt RhoAttempt(const A& a, R y, const R& one, int period, const Poll* poll, G& g) {
  R x;
  R q = one;
  R keptYs[GroupBatches];
  R keptQ[GroupBatches];
  int keptSteps[GroupBatches];
  for (int r = 1; r <= LastStage; r *= 2) {
    x = y;
    for (int i = 0; i < r; ++i) RhoStep(a, y);
    int kept = 0;
    for (int k = 0; k < r; k += period) {
      keptYs[kept] = y;
      const int steps = std::min(period, r - k);
      for (int i = 0; i < steps; ++i) {
        RhoStep(a, y);
        if (poll && (*poll)()) return Attempt::Interrupted;
        RhoAccumulate(a, q, y, x);
      }
      keptQ[kept] = q;
      keptSteps[kept] = steps;
      ++kept;
      if (kept < GroupBatches && r - k > period) continue;
      RhoGcd(a, q, g);
      if (!GcdIsOne(g)) {
        int j = 0;
        for (RhoGcd(a, keptQ[0], g); GcdIsOne(g); RhoGcd(a, keptQ[j], g)) ++j;
        return Conclude(a, x, keptYs[j], keptSteps[j], poll, g);
      }
      kept = 0;
    }
  }
  return Attempt::Failed;
}

Attempt Attempt64(uint64_t n, uint16_t shift, int period, const Poll* poll, uint64_t& factor) {
  Rho64 a;
  a.m = Mont64Setup(n);
  a.c = Mont64ToForm(a.m, shift);
  return RhoAttempt(a, Mont64ToForm(a.m, parameters.initialValue), a.m.one, period, poll, factor);
}

Attempt Attempt128(U128 n, uint16_t shift, int period, const Poll* poll, U128& factor) {
  Rho128 a;
  a.m = Mont128Setup(n);
  a.c = Mont128ToForm(a.m, shift);
  return RhoAttempt(a, Mont128ToForm(a.m, parameters.initialValue), a.m.one, period, poll, factor);
}

Attempt AttemptWide(const RhoWide& base, uint16_t shift, int period, const Poll* poll, BigNumber& factor) {
  RhoWide a = base;
  ModToForm(a.context, U64ToCell(shift), a.c);
  ModResidue start;
  ModToForm(a.context, U64ToCell(parameters.initialValue), start);
  return RhoAttempt(a, start, a.context.one, period, poll, factor);
}

}  // namespace

uint16_t FindFactor(const BigNumber& n, uint16_t& shift, BigNumber& factor,
                    const std::function<bool()>& givenPoll) {
  if (n.length == 2 && n.word[0] < 4) return FactorFailed;
  if (n.word[0] % 2 == 0) {
    factor = U64ToCell(2);
    return FactorComplete;
  }
  const Poll* const poll = givenPoll ? &givenPoll : nullptr;
  const int period = parameters.gcdPeriod == 0 ? 1 : parameters.gcdPeriod;
  RhoWide wide;
  if (!FitsU128(n)) {
    ModSetup(wide.context, n);
    wide.n = n;
  }
  for (;;) {
    if (poll && (*poll)()) return FactorInterrupted;
    Attempt result;
    if (FitsU64(n)) {
      uint64_t g = 0;
      result = Attempt64(CellToU64(n), shift, period, poll, g);
      if (result == Attempt::Found) factor = U64ToCell(g);
    } else if (FitsU128(n)) {
      U128 g = 0;
      result = Attempt128(CellToU128(n), shift, period, poll, g);
      if (result == Attempt::Found) factor = U128ToCell(g);
    } else {
      result = AttemptWide(wide, shift, period, poll, factor);
    }
    if (result == Attempt::Found) return FactorComplete;
    if (result == Attempt::Interrupted) return FactorInterrupted;
    if (shift >= parameters.shiftBound) return FactorFailed;
    ++shift;
  }
}
