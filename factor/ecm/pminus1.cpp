// P-1 on the fixed-size kernels: stage one x = 3^k by squares from the top bit of k, a factor
// of three by two additions; stage two walks the primes q in (B1, B2] with x^q stepped on by
// the table of x^g for the even gaps g, one product into the accumulator per prime and a gcd
// every few thousand primes.
#include "factor/ecm/pminus1.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "bignum/limbs.h"
#include "bignum/montgomery.h"
#include "factor/ecm/outcome.h"
#include "factor/ecm/primes.h"
#include "factor/factorise.h"

namespace {

using montgomery::Modulus;
using montgomery::Residue;

constexpr int PollEvery = 2048;       // squares or primes between two polls
constexpr uint64_t LargestGap = 512;  // gaps between primes below 2^40 are smaller

// The arithmetic of one run: on two and three limbs with room, loose values below 3n (no final
// subtractions), each tightened below n before its gcd, so every gcd is the one of the exact
// kernels.
template <int N, bool Loose>
struct Arithmetic {
  Modulus<N> m;
  Residue<N> threeN;  // the bound of the loose values
  Residue<N> Square(const Residue<N>& a) const {
    if constexpr (Loose) {
      return montgomery::SquareLoose(m, a);
    } else {
      return montgomery::Square(m, a);
    }
  }
  Residue<N> Multiply(const Residue<N>& a, const Residue<N>& b) const {
    if constexpr (Loose) {
      return montgomery::MultiplyLoose(m, a, b);
    } else {
      return montgomery::Multiply(m, a, b);
    }
  }
  Residue<N> Triple(const Residue<N>& a) const {
    if constexpr (Loose) {
      const Residue<N> t = montgomery::Tighten(m, a);
      return montgomery::AddUnreduced(montgomery::AddUnreduced(t, t), t);
    } else {
      return montgomery::Add(m, montgomery::Add(m, a, a), a);
    }
  }
  Residue<N> MinusOne(const Residue<N>& a) const {
    if constexpr (Loose) {
      return montgomery::SubtractLoose(a, m.one, threeN);
    } else {
      return montgomery::Subtract(m, a, m.one);
    }
  }
  Residue<N> Gcd(const Residue<N>& a) const {
    if constexpr (Loose) {
      return ecm::GcdWithModulus(m, montgomery::Tighten(m, a));
    } else {
      return ecm::GcdWithModulus(m, a);
    }
  }
};

template <int N, bool Loose>
uint16_t PMinus1On(const Arithmetic<N, Loose>& a, uint64_t b1, uint64_t b2, const FactorControl& control,
                   BigNumber& found) {
  const Modulus<N>& m = a.m;
  auto stopped = [&control] { return control.poll && control.poll(); };
  auto report = [&](const Residue<N>& g) {
    limbs::Store(g.limb, N, found);
    return FactorComplete;
  };

  const std::shared_ptr<const std::vector<uint64_t>> k = ecm::SharedPrimePowerProduct(b1, control.poll);
  if (!k) return FactorInterrupted;
  const int64_t bits = ecm::BitLength(*k);
  Residue<N> x = montgomery::Add(m, montgomery::Add(m, m.one, m.one), m.one);  // 3
  for (int64_t b = bits - 2; b >= 0; --b) {
    if (b % PollEvery == 0 && stopped()) return FactorInterrupted;
    x = a.Square(x);
    if (((*k)[b / 64] >> (b % 64)) & 1) x = a.Triple(x);
  }
  Residue<N> g = a.Gcd(a.MinusOne(x));
  if (ecm::IsProperDivisor(m, g)) return report(g);
  if (g == m.n || b2 <= b1) return FactorFailed;

  // Stage two: y = x^q for the primes q in order.
  // The primes from a list, not a sieve: a test per odd number would be a branch the
  // processor cannot foretell.
  const std::shared_ptr<const std::vector<uint64_t>> primes = ecm::SharedOddPrimes(b2, control.poll);
  if (!primes) return FactorInterrupted;
  const uint64_t* next = std::upper_bound(primes->data(), primes->data() + primes->size(), b1);
  const uint64_t* const end = primes->data() + primes->size();
  if (next == end) return FactorFailed;
  std::vector<Residue<N>> step(LargestGap / 2 + 1);  // step[h] = x^(2 h)
  step[0] = m.one;
  step[1] = a.Square(x);
  for (size_t h = 2; h < step.size(); ++h) step[h] = a.Multiply(step[h - 1], step[1]);
  const uint64_t q = *next++;  // the first prime above b1
  // y := x^q by squares from the top bit of q.
  Residue<N> y = x;
  for (int b = 62 - __builtin_clzll(q); b >= 0; --b) {
    y = a.Square(y);
    if ((q >> b) & 1) y = a.Multiply(y, x);
  }
  Residue<N> product = a.MinusOne(y);
  uint64_t previous = q;
  int sinceGcd = 0;
  for (; next != end; ++next) {
    const uint64_t gap = *next - previous;
    if (gap > LargestGap) return FactorFailed;  // cannot happen below 2^40
    y = a.Multiply(y, step[gap / 2]);
    product = a.Multiply(product, a.MinusOne(y));
    previous = *next;
    if (++sinceGcd == PollEvery) {
      sinceGcd = 0;
      if (stopped()) return FactorInterrupted;
      g = a.Gcd(product);
      if (ecm::IsProperDivisor(m, g)) return report(g);
      if (g == m.n) return FactorFailed;
    }
  }
  g = a.Gcd(product);
  return ecm::IsProperDivisor(m, g) ? report(g) : FactorFailed;
}

template <int N>
uint16_t PMinus1(const BigNumber& n, uint64_t b1, uint64_t b2, const FactorControl& control,
                 BigNumber& found) {
  const Modulus<N> m = montgomery::ModulusOfCell<N>(n);
  if constexpr (N == 2 || N == 3) {
    if (montgomery::HasLooseRoom(m)) {
      const Arithmetic<N, true> loose{m, montgomery::LooseBound(m)};
      return PMinus1On(loose, b1, b2, control, found);
    }
  }
  return PMinus1On(Arithmetic<N, false>{m, {}}, b1, b2, control, found);
}

}  // namespace

uint16_t PMinus1FindFactor(const BigNumber& n, uint64_t b1, uint64_t b2, const FactorControl& control,
                           BigNumber& factor) {
  uint64_t all[limbs::CellLimbs];
  const int limbCount = limbs::Load(n, all);
  if (limbCount == 0 || (all[0] & 1) == 0 || (limbCount == 1 && all[0] < 5) || b1 < 2) return FactorFailed;
  switch (limbCount) {
    case 1: return PMinus1<1>(n, b1, b2, control, factor);
    case 2: return PMinus1<2>(n, b1, b2, control, factor);
    case 3: return PMinus1<3>(n, b1, b2, control, factor);
    case 4: return PMinus1<4>(n, b1, b2, control, factor);
    case 5: return PMinus1<5>(n, b1, b2, control, factor);
    case 6: return PMinus1<6>(n, b1, b2, control, factor);
    case 7: return PMinus1<7>(n, b1, b2, control, factor);
    default: return PMinus1<8>(n, b1, b2, control, factor);
  }
}
