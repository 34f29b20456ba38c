#pragma once
// The factor base: -1, 2 and the odd primes p with kN a square mod p, with a root of kN, a
// scaled logarithm and a divisibility constant for each.
#include <cstdint>
#include <vector>

#include "factor/siqs/wide_integer.h"

namespace siqs {

// Column 0 of a relation is the sign, column 1 the prime 2, column i >= 2 prime[i].
constexpr uint32_t SignColumn = 0;
constexpr uint32_t TwoColumn = 1;

struct FactorBase {
  std::vector<uint32_t> prime;      // prime[0] = 0 (the sign), prime[1] = 2
  std::vector<uint32_t> root;       // t with t^2 = kN mod p; 0 when p divides k
  std::vector<uint32_t> inverse;    // p^-1 mod 2^32 (odd p), for exact divisibility tests
  std::vector<uint32_t> bound;      // (2^32 - 1) / p: x * inverse <= bound exactly when p | x
  std::vector<uint64_t> inverse64;  // p^-1 mod 2^64 (odd p), for exact division of values
};

// Builds `size` columns (size >= 3) for kN. When a prime of the base divides n itself it is
// returned (the base is then incomplete); otherwise 0. Cost: one residue of kN and one
// Tonelli-Shanks root per prime tried (about twice `size`).
uint32_t BuildFactorBase(const Wide& kN, const Wide& n, int size, FactorBase& base);

}  // namespace siqs
