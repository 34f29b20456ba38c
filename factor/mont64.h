#pragma once
// Arithmetic modulo an odd n below 2^64 in Montgomery form (R = 2^64): the kernels of the
// probable-prime test and the factor search for one-limb numbers. All residues are below n.
#include <cstdint>

struct Mont64 {
  uint64_t n;        // the odd modulus, at least 3
  uint64_t inverse;  // n^-1 mod 2^64
  uint64_t one;      // R mod n
  uint64_t rSquared; // R^2 mod n
};

// Precondition: n odd, n >= 3. Cost: one 128-bit division.
inline Mont64 Mont64Setup(uint64_t n) {
  Mont64 m;
  m.n = n;
  uint64_t inv = n;  // correct to 3 bits; each Newton step doubles that
  for (int i = 0; i < 5; ++i) inv *= 2 - n * inv;
  m.inverse = inv;
  m.one = (0 - n) % n;
  m.rSquared = static_cast<uint64_t>((static_cast<unsigned __int128>(m.one) * m.one) % n);
  return m;
}

// a * b / R mod n, for a, b < n.
inline uint64_t Mont64Multiply(const Mont64& m, uint64_t a, uint64_t b) {
  const unsigned __int128 t = static_cast<unsigned __int128>(a) * b;
  const uint64_t low = static_cast<uint64_t>(t);
  const uint64_t high = static_cast<uint64_t>(t >> 64);
  const uint64_t q = low * m.inverse;
  const uint64_t qnHigh = static_cast<uint64_t>((static_cast<unsigned __int128>(q) * m.n) >> 64);
  // t - q*n is a multiple of R; its quotient is high - qnHigh, in (-n, n).
  const uint64_t r = high - qnHigh;
  return high < qnHigh ? r + m.n : r;
}

inline uint64_t Mont64Add(const Mont64& m, uint64_t a, uint64_t b) {
  const uint64_t s = a + b;
  return (s < a || s >= m.n) ? s - m.n : s;
}

inline uint64_t Mont64Subtract(const Mont64& m, uint64_t a, uint64_t b) {
  return a >= b ? a - b : a - b + m.n;
}

// value (any 64-bit number) into form.
inline uint64_t Mont64ToForm(const Mont64& m, uint64_t value) {
  return Mont64Multiply(m, value % m.n, m.rSquared);
}

inline uint64_t Mont64FromForm(const Mont64& m, uint64_t a) { return Mont64Multiply(m, a, 1); }

// base^exponent in form (base in form), left to right. Cost: one square per bit.
inline uint64_t Mont64Power(const Mont64& m, uint64_t base, uint64_t exponent) {
  if (exponent == 0) return m.one;
  uint64_t r = base;
  for (int bit = 62 - __builtin_clzll(exponent); bit >= 0; --bit) {
    r = Mont64Multiply(m, r, r);
    if ((exponent >> bit) & 1) r = Mont64Multiply(m, r, base);
  }
  return r;
}

// gcd(a, b) by the binary method; gcd(0, b) = b.
inline uint64_t Gcd64(uint64_t a, uint64_t b) {
  if (a == 0) return b;
  if (b == 0) return a;
  const int shift = __builtin_ctzll(a | b);
  a >>= __builtin_ctzll(a);
  do {
    b >>= __builtin_ctzll(b);
    if (a > b) {
      const uint64_t t = a;
      a = b;
      b = t;
    }
    b -= a;
  } while (b != 0);
  return a << shift;
}
