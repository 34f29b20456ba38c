#include "factor/siqs/native64.h"

#include <numeric>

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

uint64_t Legendre(uint64_t a, uint64_t p) { return PowMod64(a % p, (p - 1) / 2, p); }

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

bool IsPrime64(uint64_t n) {
  if (n < 2) return false;
  static constexpr uint64_t bases[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
  for (uint64_t p : bases) {
    if (n % p == 0) return n == p;
  }
  uint64_t d = n - 1;
  int s = 0;
  while ((d & 1) == 0) d >>= 1, ++s;
  for (uint64_t a : bases) {
    uint64_t x = PowMod64(a, d, n);
    if (x == 1 || x == n - 1) continue;
    bool composite = true;
    for (int r = 1; r < s; ++r) {
      x = MulMod64(x, x, n);
      if (x == n - 1) {
        composite = false;
        break;
      }
    }
    if (composite) return false;
  }
  return true;
}

uint64_t SplitComposite64(uint64_t n) {
  if ((n & 1) == 0) return 2;
  for (uint64_t c = 1; c < 20; ++c) {
    uint64_t y = 2, x = 2, g = 1, q = 1, ys = 2;
    const uint64_t batch = 64;
    uint64_t r = 1;
    int steps = 0;
    while (g == 1 && steps < (1 << 22)) {
      x = y;
      for (uint64_t i = 0; i < r; ++i) y = (MulMod64(y, y, n) + c) % n;
      uint64_t k = 0;
      while (k < r && g == 1) {
        ys = y;
        const uint64_t limit = batch < r - k ? batch : r - k;
        for (uint64_t i = 0; i < limit; ++i) {
          y = (MulMod64(y, y, n) + c) % n;
          q = MulMod64(q, x > y ? x - y : y - x, n);
        }
        g = std::gcd(q, n);
        k += batch;
        steps += static_cast<int>(limit);
      }
      r *= 2;
    }
    if (g == n) {
      do {
        ys = (MulMod64(ys, ys, n) + c) % n;
        g = std::gcd(x > ys ? x - ys : ys - x, n);
      } while (g == 1);
    }
    if (g != 1 && g != n) return g;
  }
  return 0;
}

}  // namespace siqs
