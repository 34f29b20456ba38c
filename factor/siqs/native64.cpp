#include "factor/siqs/native64.h"

namespace siqs {

uint64_t PowMod64(uint64_t base, uint64_t e, uint64_t m) {
  uint64_t result = 1 % m;
  base %= m;
  while (e != 0) {
    if (e & 1) result = MulMod64(result, base, m);
    base = MulMod64(base, base, m);
    e >>= 1;
  }
  return result;
}

uint64_t InverseMod64(uint64_t a, uint64_t m) {
  // Extended Euclid; the coefficients stay below m in size, so 128-bit signed values suffice.
  __int128 r0 = m, r1 = static_cast<__int128>(a % m), t0 = 0, t1 = 1;
  while (r1 != 0) {
    const __int128 q = r0 / r1;
    __int128 tmp = r0 - q * r1;
    r0 = r1;
    r1 = tmp;
    tmp = t0 - q * t1;
    t0 = t1;
    t1 = tmp;
  }
  if (r0 != 1) return 0;
  if (t0 < 0) t0 += m;
  return static_cast<uint64_t>(t0);
}

uint32_t InverseModSmall(uint32_t a, uint32_t m) {
  uint32_t r0 = m, r1 = a % m;
  int64_t t0 = 0, t1 = 1;
  while (r1 != 0) {
    const uint32_t q = r0 / r1;
    const uint32_t r = r0 - q * r1;
    r0 = r1;
    r1 = r;
    const int64_t t = t0 - static_cast<int64_t>(q) * t1;
    t0 = t1;
    t1 = t;
  }
  if (r0 != 1) return 0;
  if (t0 < 0) t0 += m;
  return static_cast<uint32_t>(t0);
}

uint64_t Legendre(uint64_t a, uint64_t p) {
  // The Jacobi symbol by reciprocity, which for a prime p is the Legendre symbol.
  uint64_t x = a % p;
  uint64_t y = p;
  int sign = 1;
  while (x != 0) {
    const int twos = __builtin_ctzll(x);
    x >>= twos;
    // (2 / y) = -1 for y = 3, 5 mod 8.
    if ((twos & 1) != 0 && ((y & 7) == 3 || (y & 7) == 5)) sign = -sign;
    // (x / y) = -(y / x) when both are 3 mod 4.
    if ((x & 3) == 3 && (y & 3) == 3) sign = -sign;
    const uint64_t t = y % x;
    y = x;
    x = t;
  }
  if (y != 1) return 0;
  return sign == 1 ? 1 : p - 1;
}

uint64_t SquareRootModPrime(uint64_t a, uint64_t p) {
  a %= p;
  if (a == 0) return 0;
  if (p % 4 == 3) return PowMod64(a, (p + 1) / 4, p);
  uint64_t q = p - 1;
  int s = 0;
  while ((q & 1) == 0) q >>= 1, ++s;
  uint64_t z = 2;
  while (Legendre(z, p) != p - 1) ++z;
  uint64_t c = PowMod64(z, q, p);
  uint64_t x = PowMod64(a, (q + 1) / 2, p);
  uint64_t t = PowMod64(a, q, p);
  int m = s;
  while (t != 1) {
    int i = 0;
    uint64_t t2 = t;
    while (t2 != 1) t2 = MulMod64(t2, t2, p), ++i;
    if (i >= m) return 0;  // a is not a square
    uint64_t b = c;
    for (int j = 0; j < m - i - 1; ++j) b = MulMod64(b, b, p);
    x = MulMod64(x, b, p);
    c = MulMod64(b, b, p);
    t = MulMod64(t, c, p);
    m = i;
  }
  return x;
}

}  // namespace siqs
