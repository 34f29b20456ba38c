// P-1 on the fixed-size kernels: stage one x = 3^k by squares from the top bit of k, a factor
// of three by two additions; stage two walks the primes q in (B1, B2] with x^q stepped on by
// the table of x^g for the even gaps g, one product into the accumulator per prime and a gcd
// every few thousand primes.
#include "factor/ecm/pminus1.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "bignum/field.h"
#include "bignum/limbs.h"
#include "bignum/montgomery.h"
#include "factor/ecm/outcome.h"
#include "factor/ecm/primes.h"
#include "factor/factor_status.h"

namespace {

using montgomery::Modulus;
using montgomery::Residue;

constexpr int PollEvery = 2048;       // squares or primes between two polls
constexpr uint64_t LargestGap = 512;  // gaps between primes below 2^40 are smaller

// One run on the field f (loose where the modulus has room: no final subtractions); each value
// is brought below n before its gcd, so every gcd is the one of the exact kernels.
template <typename F>
uint16_t PMinus1On(const F& f, uint64_t b1, uint64_t b2, const FactorControl& control, BigNumber& found) {
  constexpr int N = F::Limbs;
  using Value = typename F::Value;
  const Modulus<N>& m = f.m;
  auto stopped = [&control] { return control.poll && control.poll(); };
  auto minusOne = [&f](const Value& a) { return f.Subtract(a, f.One()); };
  auto gcd = [&f](const Value& a) { return ecm::GcdWithModulus(f.m, f.Canonical(a)); };
  auto report = [&](const Value& g) {
    limbs::Store(g.limb, N, found);
    return FactorComplete;
  };

  const std::shared_ptr<const std::vector<uint64_t>> k = ecm::SharedPrimePowerProduct(b1, control.poll);
  if (!k) return FactorInterrupted;
  const int64_t bits = ecm::BitLength(*k);
  Value x = montgomery::Add(m, montgomery::Add(m, m.one, m.one), m.one);  // 3
  for (int64_t b = bits - 2; b >= 0; --b) {
    if (b % PollEvery == 0 && stopped()) return FactorInterrupted;
    x = f.Square(x);
    if (((*k)[b / 64] >> (b % 64)) & 1) {
      const Value t = f.Canonical(x);
      x = f.Add(f.Add(t, t), t);
    }
  }
  Value g = gcd(minusOne(x));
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
  std::vector<Value> step(LargestGap / 2 + 1);  // step[h] = x^(2 h)
  step[0] = m.one;
  step[1] = f.Square(x);
  for (size_t h = 2; h < step.size(); ++h) step[h] = f.Multiply(step[h - 1], step[1]);
  const uint64_t q = *next++;  // the first prime above b1
  // y := x^q by squares from the top bit of q.
  Value y = x;
  for (int b = 62 - __builtin_clzll(q); b >= 0; --b) {
    y = f.Square(y);
    if ((q >> b) & 1) y = f.Multiply(y, x);
  }
  Value product = minusOne(y);
  uint64_t previous = q;
  int sinceGcd = 0;
  for (; next != end; ++next) {
    const uint64_t gap = *next - previous;
    if (gap > LargestGap) return FactorFailed;  // cannot happen below 2^40
    y = f.Multiply(y, step[gap / 2]);
    product = f.Multiply(product, minusOne(y));
    previous = *next;
    if (++sinceGcd == PollEvery) {
      sinceGcd = 0;
      if (stopped()) return FactorInterrupted;
      g = gcd(product);
      if (ecm::IsProperDivisor(m, g)) return report(g);
      if (g == m.n) return FactorFailed;
    }
  }
  g = gcd(product);
  return ecm::IsProperDivisor(m, g) ? report(g) : FactorFailed;
}

}  // namespace

uint16_t PMinus1FindFactor(const BigNumber& n, uint64_t b1, uint64_t b2, const FactorControl& control,
                           BigNumber& factor) {
  uint64_t all[limbs::MaxCellLimbs];
  const int limbCount = limbs::LoadAll(n, all);
  if (limbCount == 0 || (all[0] & 1) == 0 || (limbCount == 1 && all[0] < 5) || b1 < 2) return FactorFailed;
  return montgomery::WithField(n, montgomery::Policy::LooseWhereRoom,
                               [&](const auto& field) { return PMinus1On(field, b1, b2, control, factor); });
}
