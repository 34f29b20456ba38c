// The strong Lucas test (Baillie and Wagstaff, "Lucas pseudoprimes", 1980) on V alone: the
// ladder keeps V_k, V_(k+1) and Q^k, and U_d = 0 is read from D U_d = 2 V_(d+1) - P V_d, D being
// prime to n. No halving and no U on the way.
#include "factor/strong_lucas.h"

#include <cstdint>

#include "bignum/modular.h"
#include "factor/perfect_power.h"

namespace {

// n mod m for a small m.
uint32_t Remainder(const BigNumber& n, uint32_t m) {
  uint64_t r = 0;
  for (int i = n.length / 2 - 1; i >= 0; --i) r = ((r << 16) | n.word[i]) % m;
  return static_cast<uint32_t>(r);
}

// The Jacobi symbol (a/m) for odd m >= 1 and a < m.
int Jacobi(uint64_t a, uint64_t m) {
  int sign = 1;
  while (a != 0) {
    while (a % 2 == 0) {
      a /= 2;
      if (m % 8 == 3 || m % 8 == 5) sign = -sign;
    }
    const uint64_t t = a;
    a = m;
    m = t;
    if (a % 4 == 3 && m % 4 == 3) sign = -sign;
    a %= m;
  }
  return m == 1 ? sign : 0;
}

// (D/n) for D = sign * m, m odd and small, n odd: reciprocity turns it into (n mod m / m).
int JacobiOfSmall(int sign, uint32_t m, const BigNumber& n) {
  const bool nIsThreeModFour = n.word[0] % 4 == 3;
  int j = Jacobi(Remainder(n, m), m);
  if (m % 4 == 3 && nIsThreeModFour) j = -j;
  if (sign < 0 && nIsThreeModFour) j = -j;  // (-1/n)
  return j;
}

bool IsSmallPrime(uint32_t m) {
  if (m < 2) return false;
  for (uint32_t q = 2; q * q <= m; ++q) {
    if (m % q == 0) return false;
  }
  return true;
}

bool Bit(const BigNumber& d, int i) { return (d.word[i / 16] >> (i % 16)) & 1; }

int BitLength(const BigNumber& d) {
  int top = d.length / 2 - 1;
  while (top > 0 && d.word[top] == 0) --top;
  return 16 * top + (d.word[top] == 0 ? 0 : 32 - __builtin_clz(d.word[top]));
}

}  // namespace

bool IsStrongLucasProbablePrime(const BigNumber& n) {
  // Selfridge's choice of D; a square has (D/n) = 1 or 0 for every D, so it is looked for
  // once a few D have failed (few non-squares get that far).
  int sign = 1;
  uint32_t m = 5;
  for (;;) {
    const int j = JacobiOfSmall(sign, m, n);
    if (j == -1) break;
    if (j == 0) {  // m and n share a factor: n is composite unless it is that prime
      const BigNumber small = SmallBig(m);
      return CompareBig(n, small) == BigEqual && IsSmallPrime(m);
    }
    if (m == 15) {
      BigNumber root;
      if (IntegerRoot(n, 2, root)) return false;
    }
    m += 2;
    sign = -sign;
  }
  // Q = (1 - D) / 4: D = 5 gives -1, -7 gives 2, 9 gives -2, -11 gives 3, ...
  const int64_t q = (1 - static_cast<int64_t>(sign) * m) / 4;
  BigNumber d = n;
  if (!AddSmallBig(d, 1)) return false;  // n = 2^512 - 1 = 3 * ...
  const uint16_t s = HalveWhileEven(d);

  ModContext c;
  ModSetup(c, n);
  const ModResidue zero{};
  ModResidue qForm;
  ModToForm(c, SmallBig(static_cast<uint64_t>(q < 0 ? -q : q)), qForm);
  if (q < 0) ModSubtract(c, zero, qForm, qForm);
  ModResidue two;
  ModAdd(c, c.one, c.one, two);

  ModResidue v = two;        // V_k, from k = 0
  ModResidue vNext = c.one;  // V_(k+1); V_1 = P = 1
  ModResidue qk = c.one;     // Q^k
  ModResidue t;
  for (int i = BitLength(d) - 1; i >= 0; --i) {
    // V_(2k+1) = V_k V_(k+1) - P Q^k in either case.
    ModMultiply(c, v, vNext, t);
    ModSubtract(c, t, qk, t);
    if (Bit(d, i)) {  // k := 2k + 1: V_(2k+2) = V_(k+1)^2 - 2 Q^(k+1)
      v = t;
      ModResidue qk1;
      ModMultiply(c, qk, qForm, qk1);
      ModSquare(c, vNext, vNext);
      ModSubtract(c, vNext, qk1, vNext);
      ModSubtract(c, vNext, qk1, vNext);
      ModMultiply(c, qk, qk1, qk);
    } else {  // k := 2k: V_2k = V_k^2 - 2 Q^k
      vNext = t;
      ModSquare(c, v, v);
      ModSubtract(c, v, qk, v);
      ModSubtract(c, v, qk, v);
      ModSquare(c, qk, qk);
    }
  }
  // U_d = 0 exactly when 2 V_(d+1) = V_d.
  ModAdd(c, vNext, vNext, t);
  if (ModEqual(c, t, v)) return true;
  for (int r = 0; r < s; ++r) {
    if (ModEqual(c, v, zero)) return true;
    if (r + 1 == s) break;
    ModSquare(c, v, v);  // V_2k = V_k^2 - 2 Q^k
    ModSubtract(c, v, qk, v);
    ModSubtract(c, v, qk, v);
    ModSquare(c, qk, qk);
  }
  return false;
}
