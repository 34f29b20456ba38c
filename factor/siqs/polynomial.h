#pragma once
// Self-initialisation: the coefficients a = q_1 ... q_s (factor-base primes, a near sqrt(2kN)/M),
// the values B_l whose signed sums are the 2^(s-1) values b of one a, and the Gray-code order
// in which b changes by one 2 B_l at a time.
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "factor/siqs/factor_base.h"
#include "factor/siqs/wide_integer.h"

namespace siqs {

struct PolynomialA {
  std::vector<uint32_t> primeIndex;  // factor-base indices of a's primes, ascending
  Wide a;
  std::vector<Wide> B;          // B_l with B_l^2 = kN mod q_l, B_l = 0 mod q_j (j != l), 0 < B_l < a
  std::vector<uint32_t> gamma;  // B_l = (a / q_l) gamma_l, gamma_l < q_l
};

// a and its B_l from the indices of its primes (each with a nonzero root). Cost: s inverses and
// s products.
PolynomialA MakePolynomialA(const FactorBase& base, const std::vector<uint32_t>& primeIndex);

// Polynomials of one a: 2^(s-1) (b and -b give the same values).
inline uint32_t PolynomialCount(const PolynomialA& pa) { return 1u << (pa.primeIndex.size() - 1); }
// Gray code of polynomial g: bit l set means B_l enters b with a minus sign.
inline uint32_t GrayCode(uint32_t g) { return g ^ (g >> 1); }
// b of polynomial g: the sum of +-B_l by the Gray code; B_(s-1) is always added.
SignedWide BValue(const PolynomialA& pa, uint32_t g);
// a x + b for the polynomial's b.
SignedWide ValueAt(const PolynomialA& pa, const SignedWide& b, int32_t x);

// The sequence of distinct a values: entry i depends only on i and the seed, whichever thread
// asks first. Thread-safe.
class ACoefficientSequence {
 public:
  // log2Target: log2 of the ideal a. Precondition: the base has at least a few dozen odd primes.
  ACoefficientSequence(const FactorBase& base, double log2Target, uint64_t seed);
  // The indices of a's primes for entry i (ascending); empty when the base has no more distinct
  // a values. Cost: amortised a few random draws.
  std::vector<uint32_t> Get(uint32_t index);

 private:
  bool Generate();  // false when no new a turns up

  const FactorBase& base_;
  double target_;
  int primes_ = 2;
  uint32_t low_ = 2, high_ = 3;  // index window for the first s - 1 primes
  uint64_t state_;
  std::mutex mutex_;
  std::vector<std::vector<uint32_t>> list_;
  std::set<std::vector<uint32_t>> used_;
};

}  // namespace siqs
