#include "factor/siqs/factor_base.h"

#include <cmath>

#include "factor/siqs/native64.h"

namespace siqs {
namespace {

uint32_t InverseMod2To32(uint32_t p) {
  uint32_t inv = p;  // correct to 3 bits for odd p; each step doubles them
  for (int i = 0; i < 4; ++i) inv *= 2 - p * inv;
  return inv;
}

}  // namespace

uint32_t BuildFactorBase(const Wide& kN, const Wide& n, int size, FactorBase& base) {
  base = FactorBase{};
  base.prime = {0, 2};
  base.root = {0, 1};
  base.inverse = {0, 0};
  base.bound = {0, 0};
  base.inverse64 = {0, 0};
  // Odd primes by a growing sieve of Eratosthenes, from a limit that about half the primes
  // below it fill (the base takes the primes with (kN / p) = 1), doubled when they do not.
  uint32_t limit = 1024;
  while (limit < (1u << 30) && limit / std::log(static_cast<double>(limit)) < 2.4 * size) limit *= 2;
  while (static_cast<int>(base.prime.size()) < size) {
    std::vector<bool> composite(limit + 1, false);
    base.prime.resize(2);
    base.root.resize(2);
    base.inverse.resize(2);
    base.bound.resize(2);
    base.inverse64.resize(2);
    for (uint32_t p = 3; p <= limit && static_cast<int>(base.prime.size()) < size; p += 2) {
      if (composite[p]) continue;
      for (uint64_t q = static_cast<uint64_t>(p) * p; q <= limit; q += 2 * uint64_t{p}) composite[q] = true;
      const uint32_t r = ModSmall(kN, p);
      uint32_t t;
      if (r == 0) {
        if (ModSmall(n, p) == 0) return p;
        t = 0;
      } else if (Legendre(r, p) == 1) {
        t = static_cast<uint32_t>(SquareRootModPrime(r, p));
      } else {
        continue;
      }
      base.prime.push_back(p);
      base.root.push_back(t);
      base.inverse.push_back(InverseMod2To32(p));
      base.bound.push_back(0xFFFFFFFFu / p);
      base.inverse64.push_back(InverseMod2To64(p));
    }
    limit *= 2;
  }
  return 0;
}

}  // namespace siqs
