#pragma once
// BigNumber: a natural number below 2^512 in a fixed cell; the cell is the interface, the
// kernels inside work on 64-bit limbs. Results may be written into an input cell.
#include <cstdint>

constexpr int BigWords = 32;

struct BigNumber {
  uint16_t length;          // bytes of magnitude in use: even, 2..64; zero is length 2, word 0
  uint16_t word[BigWords];  // base 65536, least significant first (word[0] is the lowest)
};

// Comparison codes of CompareBig.
constexpr uint16_t BigEqual = 0;
constexpr uint16_t BigSmaller = 1;
constexpr uint16_t BigLarger = 2;

BigNumber SmallBig(uint64_t value);  // a cell holding `value`

// Every operation below costs a copy of its cells into limbs plus the stated work; words above
// an input's length are never read.

uint16_t CompareBig(const BigNumber& a, const BigNumber& b);
// sum := a + b. False (sum unchanged) when the sum is 2^512 or more.
bool AddBig(const BigNumber& a, const BigNumber& b, BigNumber& sum);
// diff := |a - b|.
void AbsDiffBig(const BigNumber& a, const BigNumber& b, BigNumber& diff);
// product := a * b, or 1 when the operands together have more than 32 words.
// Cost: (limbs of a) * (limbs of b) 64-bit products.
void MultiplyBig(const BigNumber& a, const BigNumber& b, BigNumber& product);
// a = quotient * b + remainder; b = 0 gives 0, 0 (and 1, 0 for a = 0).
// quotient and remainder may be the same cells as a and b. Cost: about (la - lb + 1) * lb products.
void DivModBig(const BigNumber& a, const BigNumber& b, BigNumber& quotient, BigNumber& remainder);
// g := gcd(a, b) with gcd(0, b) = b (binary gcd). Cost: about 1.4 steps per bit, each over the
// limbs still in use.
void GcdBig(const BigNumber& a, const BigNumber& b, BigNumber& g);
// result := base^exponent mod modulus, exact for every modulus below 2^512. Exponent 0 gives 1;
// base = modulus gives 0; exponent 1 gives the base itself; modulus 0 or 1 gives 0 otherwise.
// Cost: one square per exponent bit (Montgomery when the modulus is odd).
void PowModBig(const BigNumber& base, const BigNumber& exponent, const BigNumber& modulus, BigNumber& result);
// n := n / 2^k with k the number of trailing zero bits; returns k (0 for an odd n or zero).
uint16_t HalveWhileEven(BigNumber& n);
// n := n * 2^k. False (n unchanged) when the result would be 2^512 or more.
bool ShiftLeftBig(BigNumber& n, uint16_t k);
// target := source - 1; zero stays zero.
void DecrementBig(const BigNumber& source, BigNumber& target);
// n := n + k. False (n unchanged) when the result would be 2^512 or more.
bool AddSmallBig(BigNumber& n, uint16_t k);
