#pragma once
// Native arithmetic modulo word-sized primes: the factor base's roots and inverses.
#include <cstdint>

namespace siqs {

inline uint64_t MulMod64(uint64_t a, uint64_t b, uint64_t m) {
  // Factors and modulus below 2^32 (the factor base's primes): the product fits a word, and a
  // word's division is several times quicker than the 128-bit one.
  if (((a | b | m) >> 32) == 0) return a * b % m;
  return static_cast<uint64_t>(static_cast<unsigned __int128>(a) * b % m);
}

// x mod p for p < 2^32 odd and above 1, with reciprocal = floor(2^64 / p): the quotient from
// the high product is short by at most 2.
inline uint32_t ReduceSmall(uint64_t x, uint32_t p, uint64_t reciprocal) {
  const uint64_t q = static_cast<uint64_t>((static_cast<unsigned __int128>(x) * reciprocal) >> 64);
  uint64_t r = x - q * p;
  r = r >= p ? r - p : r;
  return static_cast<uint32_t>(r >= p ? r - p : r);
}
inline uint32_t MulModSmall(uint32_t a, uint32_t b, uint32_t p, uint64_t reciprocal) {
  return ReduceSmall(uint64_t{a} * b, p, reciprocal);
}
// a^-1 mod m for m < 2^32, gcd(a, m) = 1 and m > 1 (0 when a is not invertible): Euclid on
// 32-bit words.
uint32_t InverseModSmall(uint32_t a, uint32_t m);

// base^e mod m for m > 0.
uint64_t PowMod64(uint64_t base, uint64_t e, uint64_t m);
// a^-1 mod m for gcd(a, m) = 1 and m > 1 (0 when a is not invertible).
uint64_t InverseMod64(uint64_t a, uint64_t m);
// A t with t^2 = a mod p for an odd prime p and a a square mod p (Tonelli-Shanks); 0 for a = 0.
// Cost: about log2(p)^2 products.
uint64_t SquareRootModPrime(uint64_t a, uint64_t p);
// The Legendre symbol (a / p) as 1, p - 1 or 0, for an odd prime p. Cost: a Jacobi symbol's
// reciprocity steps, about log2(p) word operations.
uint64_t Legendre(uint64_t a, uint64_t p);

}  // namespace siqs
