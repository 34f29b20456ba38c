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

#include "bignum/limbs.h"
#include "bignum/montgomery.h"
#include "console/parameters.h"
#include "factor/factorise.h"
#include "factor/probable_prime.h"

namespace {

constexpr int LastStage = 32768;
constexpr int GroupBatches = 64;

enum class Attempt { Found, Failed, Interrupted };

// Null when the caller gave no poll, so that a step without one costs a single test.
using Poll = std::function<bool()>;

// Every modulus on the fixed-size kernels of its limb count; the gcds on native numbers up to
// two limbs, on cells above. Loose: the modulus has room for values below 3n (two and three
// limbs), so the steps take no final subtractions; every value is the same residue as on the
// exact kernels, and each is tightened below n before its gcd, so every gcd is the same.
template <int N, bool Loose = false>
struct RhoFixed {
  montgomery::Modulus<N> m;
  montgomery::Residue<N> c;       // the shift, in form
  montgomery::Residue<N> threeN;  // 3n, the bound of the loose values
  BigNumber n;                    // the modulus as a cell, for the gcds above two limbs
};
template <int N>
using Gcd = std::conditional_t<N == 1, uint64_t, std::conditional_t<N == 2, unsigned __int128, BigNumber>>;

template <int N, bool Loose>
inline void RhoStep(const RhoFixed<N, Loose>& a, montgomery::Residue<N>& y) {
  if constexpr (Loose) {
    y = montgomery::AddUnreduced(montgomery::SquareLoose(a.m, y), a.c);  // below 2n + n
  } else {
    y = montgomery::Add(a.m, montgomery::Square(a.m, y), a.c);
  }
}
template <int N, bool Loose>
inline montgomery::Residue<N> RhoDifference(const RhoFixed<N, Loose>& a, const montgomery::Residue<N>& y,
                                            const montgomery::Residue<N>& x) {
  if constexpr (Loose) {
    return montgomery::SubtractLoose(y, x, a.threeN);
  } else {
    return montgomery::Subtract(a.m, y, x);
  }
}
template <int N, bool Loose>
inline void RhoAccumulate(const RhoFixed<N, Loose>& a, montgomery::Residue<N>& q,
                          const montgomery::Residue<N>& y, const montgomery::Residue<N>& x) {
  if constexpr (Loose) {
    q = montgomery::MultiplyLoose(a.m, q, RhoDifference(a, y, x));
  } else {
    q = montgomery::Multiply(a.m, q, RhoDifference(a, y, x));
  }
}
template <int N, bool Loose>
inline void RhoGcd(const RhoFixed<N, Loose>& a, const montgomery::Residue<N>& loose, Gcd<N>& g) {
  const montgomery::Residue<N> v = Loose ? montgomery::Tighten(a.m, loose) : loose;
  if constexpr (N == 1) {
    g = limbs::Gcd64(v.limb[0], a.m.n.limb[0]);
  } else if constexpr (N == 2) {
    g = limbs::Gcd128(montgomery::ToU128(v.limb), montgomery::ToU128(a.m.n.limb));
  } else {
    BigNumber value;
    limbs::Store(v.limb, N, value);
    GcdBig(value, a.n, g);
  }
}
template <int N, bool Loose>
inline void RhoDiffGcd(const RhoFixed<N, Loose>& a, const montgomery::Residue<N>& y,
                       const montgomery::Residue<N>& x, Gcd<N>& g) {
  RhoGcd(a, RhoDifference(a, y, x), g);
}
inline bool GcdIsOne(uint64_t g) { return g == 1; }
inline bool GcdIsOne(unsigned __int128 g) { return g == 1; }
inline bool GcdIsOne(const BigNumber& g) { return g.length == 2 && g.word[0] == 1; }
template <int N, bool Loose>
inline bool GcdIsModulus(const RhoFixed<N, Loose>& a, const Gcd<N>& g) {
  if constexpr (N == 1) {
    return g == a.m.n.limb[0];
  } else if constexpr (N == 2) {
    return g == montgomery::ToU128(a.m.n.limb);
  } else {
    return CompareBig(g, a.n) == BigEqual;
  }
}
inline bool CandidateIsPrime(uint64_t g) { return IsPrime64(g); }
inline bool CandidateIsPrime(unsigned __int128 g) { return IsProbablePrime(U128ToCell(g)); }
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
template <int N, bool Loose>
Attempt AttemptOn(RhoFixed<N, Loose>& a, uint16_t shift, int period, const Poll* poll, Gcd<N>& g) {
  montgomery::Residue<N> plain{};
  plain.limb[0] = shift;
  a.c = montgomery::ToForm(a.m, plain);
  plain.limb[0] = parameters.initialValue;
  return RhoAttempt(a, montgomery::ToForm(a.m, plain), a.m.one, period, poll, g);
}

// One attempt with the given shift on n of N limbs; factor := the factor found.
template <int N>
Attempt AttemptFixed(const BigNumber& n, uint16_t shift, int period, const Poll* poll, BigNumber& factor) {
  const montgomery::Modulus<N> m = montgomery::ModulusOfCell<N>(n);
  Gcd<N> g{};
  const Attempt result = [&] {
    if constexpr (N == 2 || N == 3) {
      if (montgomery::HasLooseRoom(m)) {
        RhoFixed<N, true> a;
        a.m = m;
        a.n = n;
        a.threeN = montgomery::LooseBound(m);
        return AttemptOn(a, shift, period, poll, g);
      }
    }
    RhoFixed<N> a;
    a.m = m;
    a.n = n;
    return AttemptOn(a, shift, period, poll, g);
  }();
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
}

Attempt AttemptAnySize(const BigNumber& n, uint16_t shift, int period, const Poll* poll, BigNumber& factor) {
  uint64_t all[limbs::CellLimbs];
  switch (limbs::Load(n, all)) {
    case 1: return AttemptFixed<1>(n, shift, period, poll, factor);
    case 2: return AttemptFixed<2>(n, shift, period, poll, factor);
    case 3: return AttemptFixed<3>(n, shift, period, poll, factor);
    case 4: return AttemptFixed<4>(n, shift, period, poll, factor);
    case 5: return AttemptFixed<5>(n, shift, period, poll, factor);
    case 6: return AttemptFixed<6>(n, shift, period, poll, factor);
    case 7: return AttemptFixed<7>(n, shift, period, poll, factor);
    default: return AttemptFixed<8>(n, shift, period, poll, factor);
  }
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
  for (;;) {
    if (poll && (*poll)()) return FactorInterrupted;
    const Attempt result = AttemptAnySize(n, shift, period, poll, factor);
    if (result == Attempt::Found) return FactorComplete;
    if (result == Attempt::Interrupted) return FactorInterrupted;
    if (shift >= parameters.shiftBound) return FactorFailed;
    ++shift;
  }
}

uint64_t SplitComposite64(uint64_t n) {
  if (n < 4) return 0;
  if (n % 2 == 0) return 2;
  constexpr int Period = 32;  // gcds are cheap next to the products at one limb
  constexpr uint64_t Shifts = 64;
  RhoFixed<1> a;
  a.m = montgomery::MakeModulus(montgomery::Residue<1>{{n}});
  const montgomery::Residue<1> start = montgomery::ToForm(a.m, montgomery::Residue<1>{{2 % n}});
  for (uint64_t shift = 1; shift <= Shifts; ++shift) {
    a.c = montgomery::ToForm(a.m, montgomery::Residue<1>{{shift % n}});
    uint64_t g = 0;
    if (RhoAttempt(a, start, a.m.one, Period, nullptr, g) == Attempt::Found) return g;
  }
  return 0;
}
