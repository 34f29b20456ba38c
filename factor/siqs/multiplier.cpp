#include "factor/siqs/multiplier.h"

#include <array>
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

// Per odd prime p below 1000: log(p) / p and 2 log(p) / (p - 1), and (k / p) for the odd k
// below 100; the same values as formed on the spot, kept once.
struct PrimeTerms {
  std::vector<double> divides;
  std::vector<double> square;
  std::vector<std::array<int8_t, 100>> symbolOfK;
  PrimeTerms() {
    for (uint32_t p : OddPrimesBelow1000()) {
      const double lp = std::log(static_cast<double>(p));
      divides.push_back(lp / p);
      square.push_back(2 * lp / (p - 1));
      std::array<int8_t, 100> symbols{};
      for (uint32_t k = 1; k < 100; ++k) {
        symbols[k] = k % p == 0 ? 0 : Legendre(k % p, p) == 1 ? 1 : -1;
      }
      symbolOfK.push_back(symbols);
    }
  }
};

const PrimeTerms& Terms() {
  static const PrimeTerms terms;
  return terms;
}

// n mod 8 and (n / p) for the odd primes below 1000, once for every multiplier tried.
struct Residues {
  std::vector<int8_t> symbol;  // 0 when p divides n
  uint32_t eight;              // n mod 8
  explicit Residues(const Wide& n) : eight(static_cast<uint32_t>(n.limb[0] & 7)) {
    for (uint32_t p : OddPrimesBelow1000()) {
      const uint32_t rest = ModSmall(n, p);
      symbol.push_back(rest == 0 ? 0 : Legendre(rest, p) == 1 ? 1 : -1);
    }
  }
};

// The value of KnuthSchroeppel from the residues of n; (k n / p) = (k / p) (n / p).
double Value(uint32_t k, const Residues& residues) {
  // Expected log contribution of each small prime to a sieve value, less half log k for the
  // larger values kN gives.
  double f = -0.5 * std::log(static_cast<double>(k));
  const uint32_t kn8 = (k * residues.eight) & 7;
  if (kn8 == 1) {
    f += 2 * std::log(2.0);
  } else if (kn8 == 5) {
    f += std::log(2.0);
  } else {
    f += 0.5 * std::log(2.0);
  }
  const PrimeTerms& terms = Terms();
  const std::vector<uint32_t>& primes = OddPrimesBelow1000();
  for (size_t i = 0; i < terms.divides.size(); ++i) {
    const uint32_t p = primes[i];
    const int ofK = k < 100 ? terms.symbolOfK[i][k] : k % p == 0 ? 0 : Legendre(k % p, p) == 1 ? 1 : -1;
    const int symbol = ofK * residues.symbol[i];
    if (ofK == 0 || residues.symbol[i] == 0) {
      f += terms.divides[i];
    } else if (symbol == 1) {
      f += terms.square[i];
    }
  }
  return f;
}

}  // namespace

double KnuthSchroeppel(uint32_t k, const Wide& n) { return Value(k, Residues(n)); }

uint32_t ChooseMultiplier(const Wide& n) {
  const Residues residues(n);
  uint32_t best = 1;
  double bestValue = Value(1, residues);
  for (uint32_t k = 3; k < 100; k += 2) {
    if (!SquareFree(k)) continue;
    const double v = Value(k, residues);
    if (v > bestValue + 1e-12) best = k, bestValue = v;
  }
  return best;
}

}  // namespace siqs
