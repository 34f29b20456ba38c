#pragma once
// Arithmetic modulo an odd n with 2^64 <= n < 2^128 in Montgomery form (R = 2^128): the kernels
// of the factor search and the probable-prime test for two-limb numbers, where the general
// context's loops and copies would cost more than the products themselves.
#include <cstdint>

using U128 = unsigned __int128;

struct Mont128 {
  U128 n;            // the odd modulus
  uint64_t inverse;  // -n^-1 mod 2^64
  U128 one;          // R mod n
  U128 rSquared;     // R^2 mod n
};

inline U128 Mont128Add(const Mont128& m, U128 a, U128 b) {
  const U128 s = a + b;
  return (s < a || s >= m.n) ? s - m.n : s;
}

inline U128 Mont128Subtract(const Mont128& m, U128 a, U128 b) { return a >= b ? a - b : a - b + m.n; }

// a * b / R mod n, for a, b < n: the four partial products side by side, then two rounds of
// word-by-word Montgomery reduction on the 256-bit product.
inline U128 Mont128Multiply(const Mont128& m, U128 a, U128 b) {
  const uint64_t a0 = static_cast<uint64_t>(a), a1 = static_cast<uint64_t>(a >> 64);
  const uint64_t b0 = static_cast<uint64_t>(b), b1 = static_cast<uint64_t>(b >> 64);
  const uint64_t n0 = static_cast<uint64_t>(m.n), n1 = static_cast<uint64_t>(m.n >> 64);
  const U128 p00 = static_cast<U128>(a0) * b0, p01 = static_cast<U128>(a0) * b1;
  const U128 p10 = static_cast<U128>(a1) * b0, p11 = static_cast<U128>(a1) * b1;
  // a * b = high * 2^128 + t1 * 2^64 + t0
  const uint64_t t0 = static_cast<uint64_t>(p00);
  const U128 middle = (p00 >> 64) + static_cast<uint64_t>(p01) + static_cast<uint64_t>(p10);
  const uint64_t t1 = static_cast<uint64_t>(middle);
  const U128 high = p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);  // a * b < n^2 < 2^256
  // (t + q0 * n) / 2^64: the low word vanishes
  const uint64_t q0 = t0 * m.inverse;
  const U128 low = static_cast<U128>(q0) * n0 + t0;
  const U128 next = static_cast<U128>(q0) * n1 + t1 + static_cast<uint64_t>(low >> 64);
  const uint64_t u1 = static_cast<uint64_t>(next);
  const U128 h = high + static_cast<uint64_t>(next >> 64);
  uint64_t top = h < high;
  // and once more with the next word
  const uint64_t q1 = u1 * m.inverse;
  const U128 low1 = static_cast<U128>(q1) * n0 + u1;
  const U128 add = static_cast<U128>(q1) * n1 + static_cast<uint64_t>(low1 >> 64);
  const U128 r = h + add;
  top += r < add;
  // r + top * 2^128 < 2n
  return (top != 0 || r >= m.n) ? r - m.n : r;
}

// Precondition: n odd, n >= 2^64. Cost: about 130 additions.
inline Mont128 Mont128Setup(U128 n) {
  Mont128 m;
  m.n = n;
  const uint64_t n0 = static_cast<uint64_t>(n);
  uint64_t inv = n0;  // correct to 3 bits; each Newton step doubles that
  for (int i = 0; i < 5; ++i) inv *= 2 - n0 * inv;
  m.inverse = 0 - inv;
  m.one = (0 - n) % n;
  U128 r = m.one;  // R, doubled 128 times: R^2
  for (int i = 0; i < 128; ++i) r = Mont128Add(m, r, r);
  m.rSquared = r;
  return m;
}

inline U128 Mont128ToForm(const Mont128& m, U128 value) { return Mont128Multiply(m, value % m.n, m.rSquared); }

// gcd(a, b) by the binary method; gcd(0, b) = b.
inline U128 Gcd128(U128 a, U128 b) {
  auto trailingZeros = [](U128 v) {
    const uint64_t low = static_cast<uint64_t>(v);
    return low != 0 ? __builtin_ctzll(low) : 64 + __builtin_ctzll(static_cast<uint64_t>(v >> 64));
  };
  if (a == 0) return b;
  if (b == 0) return a;
  const int shift = trailingZeros(a | b);
  a >>= trailingZeros(a);
  do {
    b >>= trailingZeros(b);
    if (a > b) {
      const U128 t = a;
      a = b;
      b = t;
    }
    b -= a;
  } while (b != 0);
  return a << shift;
}
