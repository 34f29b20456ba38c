#pragma once
// The inverse modulo an odd n of N limbs by the binary extended gcd, the limb count fixed at
// compile time as in montgomery.h. A missing inverse is reported with the gcd, which the
// factoring methods take as a factor of n.
#include <cstdint>

#include "bignum/limbs.h"

namespace modinverse {

using limbs::u128;
using limbs::u64;

template <int N>
inline bool IsWord(const u64* a, u64 w) {
  u64 high = 0;
  for (int i = 1; i < N; ++i) high |= a[i];
  return high == 0 && a[0] == w;
}

// a := a / 2 (a even), or (a + n) / 2 (a odd): the half of a modulo the odd n.
template <int N>
inline void HalveModOdd(u64* a, const u64* n) {
  u64 top = 0;
  if (a[0] & 1) top = limbs::AddN(a, a, n, N);
  for (int i = 0; i < N - 1; ++i) a[i] = (a[i] >> 1) | (a[i + 1] << 63);
  a[N - 1] = (a[N - 1] >> 1) | (top << 63);
}

// While a is even (and not 0): a := a / 2 and x := x / 2 mod n, so that x a' = a keeps.
template <int N>
inline void HalveWhileEven(u64* a, u64* x, const u64* n) {
  while ((a[0] & 1) == 0 && !IsWord<N>(a, 0)) {
    for (int i = 0; i < N - 1; ++i) a[i] = (a[i] >> 1) | (a[i + 1] << 63);
    a[N - 1] >>= 1;
    HalveModOdd<N>(x, n);
  }
}

template <int N>
inline void SubtractModOdd(u64* a, const u64* b, const u64* n) {
  if (limbs::SubN(a, a, b, N) != 0) limbs::AddN(a, a, n, N);
}

// a^-1 mod n for an odd n >= 3 and a < n. True with out = a^-1 mod n when gcd(a, n) = 1;
// otherwise false with out = gcd(a, n) (n itself for a = 0). out may be a.
// Cost: about 2 log2(n) steps of a few N-limb operations.
template <int N>
bool InverseModOdd(const u64* a, const u64* n, u64* out) {
  // x1 a = u and x2 a = v (mod n) throughout.
  u64 u[N], v[N], x1[N] = {1}, x2[N] = {};
  for (int i = 0; i < N; ++i) {
    u[i] = a[i];
    v[i] = n[i];
  }
  for (;;) {
    if (IsWord<N>(u, 0)) {
      for (int i = 0; i < N; ++i) out[i] = v[i];
      return false;
    }
    HalveWhileEven<N>(u, x1, n);
    if (IsWord<N>(u, 1)) {
      for (int i = 0; i < N; ++i) out[i] = x1[i];
      return true;
    }
    // both odd now: the larger becomes the even difference
    if (limbs::CompareN(u, v, N) >= 0) {
      limbs::SubN(u, u, v, N);
      SubtractModOdd<N>(x1, x2, n);
    } else {
      limbs::SubN(v, v, u, N);
      SubtractModOdd<N>(x2, x1, n);
      HalveWhileEven<N>(v, x2, n);
      if (IsWord<N>(v, 1)) {
        for (int i = 0; i < N; ++i) out[i] = x2[i];
        return true;
      }
    }
  }
}

}  // namespace modinverse
