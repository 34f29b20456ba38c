#pragma once
// The Knuth-Schroeppel multiplier: the k that makes kN richest in small quadratic residues.
#include <cstdint>

#include "factor/siqs/wide_integer.h"

namespace siqs {

// The square-free k < 100 maximising the Knuth-Schroeppel function of kN over the odd primes
// below 1000 and 2; n odd. Cost: about 170 residues of n and a few thousand products.
uint32_t ChooseMultiplier(const Wide& n);

// The Knuth-Schroeppel value of kN (larger is better), from n mod 8 and the residues of n.
double KnuthSchroeppel(uint32_t k, const Wide& n);

}  // namespace siqs
