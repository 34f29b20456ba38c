#pragma once
// The tables a factorisation fills: the primes in cells 1.., their exponents beside them.
#include <cstdint>

#include "bignum/big_number.h"

// Every number below 2^512 has at most 75 distinct prime factors, below 2^4096 at most 418.
constexpr int FactorCapacity = 420;
struct FactorTable {
  BigNumber cell[FactorCapacity + 1];  // cells 1..FactorCapacity
};
struct ExponentTable {
  uint16_t entry[FactorCapacity + 1];  // entry[0]: count of factors; entry[i]: exponent of cell i
};
// A factorisation's tables, for callers that keep one beside the number it belongs to.
struct Factorisation {
  FactorTable factors;
  ExponentTable exponents;
};
