#include "factor/siqs/multiplier.h"

#include <cmath>
#include <vector>

#include "factor/siqs/native64.h"

namespace siqs {
namespace {

const std::vector<uint32_t>& OddPrimesBelow1000() {
  static const std::vector<uint32_t> primes = [] {
    std::vector<uint32_t> v;
    for (uint32_t p = 3; p < 1000; p += 2) {
      bool prime = true;
      for (uint32_t d = 3; d * d <= p; d += 2) {
        if (p % d == 0) {
          prime = false;
          break;
        }
      }
      if (prime) v.push_back(p);
    }
    return v;
  }();
  return primes;
}

bool SquareFree(uint32_t k) {
  for (uint32_t d = 2; d * d <= k; ++d) {
    if (k % (d * d) == 0) return false;
  }
  return true;
}

}  // namespace

double KnuthSchroeppel(uint32_t k, const Wide& n) {
  // Expected log contribution of each small prime to a sieve value, less half log k for the
  // larger values kN gives.
  double f = -0.5 * std::log(static_cast<double>(k));
  const uint32_t kn8 = static_cast<uint32_t>((k * (n.limb[0] & 7)) & 7);
  if (kn8 == 1) {
    f += 2 * std::log(2.0);
  } else if (kn8 == 5) {
    f += std::log(2.0);
  } else {
    f += 0.5 * std::log(2.0);
  }
  for (uint32_t p : OddPrimesBelow1000()) {
    const uint64_t r = MulMod64(k % p, ModSmall(n, p), p);
    const double lp = std::log(static_cast<double>(p));
    if (r == 0) {
      f += lp / p;
    } else if (Legendre(r, p) == 1) {
      f += 2 * lp / (p - 1);
    }
  }
  return f;
}

uint32_t ChooseMultiplier(const Wide& n) {
  uint32_t best = 1;
  double bestValue = KnuthSchroeppel(1, n);
  for (uint32_t k = 3; k < 100; k += 2) {
    if (!SquareFree(k)) continue;
    const double v = KnuthSchroeppel(k, n);
    if (v > bestValue + 1e-12) best = k, bestValue = v;
  }
  return best;
}

}  // namespace siqs
