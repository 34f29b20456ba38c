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
#include <functional>
#include <type_traits>

#include "bignum/field.h"
#include "bignum/limbs.h"
#include "bignum/montgomery.h"
#include "factor/factor_status.h"
#include "factor/probable_prime.h"

namespace {

constexpr int LastStage = 32768;
constexpr int GroupBatches = 64;

enum class Attempt { Found, Failed, Interrupted };

// Null when the caller gave no poll, so that a step without one costs a single test.
using Poll = std::function<bool()>;

// Every modulus on the field of its limb count (loose where the modulus has room, so the steps
// take no final subtractions); every value is the same residue on either field, and each is
// brought below n before its gcd, so every gcd is the same. The gcds on native numbers up to
// two limbs, on cells above.
template <typename F>
struct Rho {
  F f;
  typename F::Value c;  // the shift, in form
  BigNumber n;          // the modulus as a cell, for the gcds above two limbs
  int seedCount;        // bases of the probable-prime test of a candidate
};
template <int N>
using Gcd = std::conditional_t<N == 1, uint64_t, std::conditional_t<N == 2, unsigned __int128, BigNumber>>;

template <typename F>
inline void RhoStep(const Rho<F>& a, typename F::Value& y) {
  y = a.f.Add(a.f.Square(y), a.c);
}
template <typename F>
inline void RhoAccumulate(const Rho<F>& a, typename F::Value& q, const typename F::Value& y,
                          const typename F::Value& x) {
  q = a.f.Multiply(q, a.f.Subtract(y, x));
}
template <typename F>
inline void RhoGcd(const Rho<F>& a, const typename F::Value& value, Gcd<F::Limbs>& g) {
  constexpr int N = F::Limbs;
  const typename F::Value v = a.f.Canonical(value);
  if constexpr (N == 1) {
    g = limbs::Gcd64(v.limb[0], a.f.m.n.limb[0]);
  } else if constexpr (N == 2) {
    g = limbs::Gcd128(montgomery::ToU128(v.limb), montgomery::ToU128(a.f.m.n.limb));
  } else {
    BigNumber cell;
    limbs::Store(v.limb, N, cell);
    GcdBig(cell, a.n, g);
  }
}
template <typename F>
inline void RhoDiffGcd(const Rho<F>& a, const typename F::Value& y, const typename F::Value& x,
                       Gcd<F::Limbs>& g) {
  RhoGcd(a, a.f.Subtract(y, x), g);
}
inline bool GcdIsOne(uint64_t g) { return g == 1; }
inline bool GcdIsOne(unsigned __int128 g) { return g == 1; }
inline bool GcdIsOne(const BigNumber& g) { return g.length == 2 && g.word[0] == 1; }
template <typename F>
inline bool GcdIsModulus(const Rho<F>& a, const Gcd<F::Limbs>& g) {
  constexpr int N = F::Limbs;
  if constexpr (N == 1) {
    return g == a.f.m.n.limb[0];
  } else if constexpr (N == 2) {
    return g == montgomery::ToU128(a.f.m.n.limb);
  } else {
    return CompareBig(g, a.n) == BigEqual;
  }
}
inline bool CandidateIsPrime(uint64_t g, int) { return IsPrime64(g); }
inline bool CandidateIsPrime(unsigned __int128 g, int seedCount) {
  return IsProbablePrime(U128ToCell(g), seedCount);
}
inline bool CandidateIsPrime(const BigNumber& g, int seedCount) { return IsProbablePrime(g, seedCount); }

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
  return CandidateIsPrime(g, a.seedCount) ? Attempt::Found : Attempt::Failed;
}

// One attempt from y (the start value in form); `one` is 1 in form.
template <typename A, typename R, typename G>
[[gnu::noinline]] Attempt RhoAttempt(const A& a, R y, const R& one, int period, const Poll* poll, G& g) {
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

// One attempt from the plain start value and shift on the modulus of `a`.
template <typename F>
Attempt AttemptOn(Rho<F>& a, uint16_t shift, uint16_t start, int period, const Poll* poll, Gcd<F::Limbs>& g) {
  typename F::Value plain{};
  plain.limb[0] = shift;
  a.c = montgomery::ToForm(a.f.m, plain);
  plain.limb[0] = start;
  return RhoAttempt(a, montgomery::ToForm(a.f.m, plain), a.f.One(), period, poll, g);
}

// One attempt with the given shift on n; factor := the factor found.
Attempt AttemptAnySize(const BigNumber& n, uint16_t shift, const FactorSettings& settings, int period,
                       const Poll* poll, BigNumber& factor) {
  return montgomery::WithField(n, montgomery::Policy::LooseWhereRoom, [&](const auto& field) {
    using F = std::decay_t<decltype(field)>;
    constexpr int N = F::Limbs;
    Rho<F> a{field, {}, n, settings.seedCount};
    Gcd<N> g{};
    const Attempt result = AttemptOn(a, shift, settings.initialValue, period, poll, g);
    if (result == Attempt::Found) {
      if constexpr (N == 1) {
        factor = U64ToCell(g);
      } else if constexpr (N == 2) {
        factor = U128ToCell(g);
      } else {
        factor = g;
      }
    }
    return result;
  });
}

}  // namespace

uint16_t FindFactor(const BigNumber& n, uint16_t& shift, BigNumber& factor, const FactorControl& control) {
  if (n.length == 2 && n.word[0] < 4) return FactorFailed;
  if (n.word[0] % 2 == 0) {
    factor = U64ToCell(2);
    return FactorComplete;
  }
  const Poll* const poll = control.poll ? &control.poll : nullptr;
  const FactorSettings& settings = control.settings;
  const int period = settings.gcdPeriod == 0 ? 1 : settings.gcdPeriod;
  for (;;) {
    if (poll && (*poll)()) return FactorInterrupted;
    const Attempt result = AttemptAnySize(n, shift, settings, period, poll, factor);
    if (result == Attempt::Found) return FactorComplete;
    if (result == Attempt::Interrupted) return FactorInterrupted;
    if (shift >= settings.shiftBound) return FactorFailed;
    ++shift;
  }
}

uint64_t SplitComposite64(uint64_t n) {
  if (n < 4) return 0;
  if (n % 2 == 0) return 2;
  constexpr int Period = 32;  // gcds are cheap next to the products at one limb
  constexpr uint64_t Shifts = 64;
  // Below 2^64 the candidates' test is exact, whatever the seeds.
  Rho<montgomery::ExactField<1>> a{
      {montgomery::MakeModulus(montgomery::Residue<1>{{n}})}, {}, {}, DefaultSeedCount};
  const montgomery::Residue<1> start = montgomery::ToForm(a.f.m, montgomery::Residue<1>{{2 % n}});
  for (uint64_t shift = 1; shift <= Shifts; ++shift) {
    a.c = montgomery::ToForm(a.f.m, montgomery::Residue<1>{{shift % n}});
    uint64_t g = 0;
    if (RhoAttempt(a, start, a.f.One(), Period, nullptr, g) == Attempt::Found) return g;
  }
  return 0;
}
