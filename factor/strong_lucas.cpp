// The strong Lucas test (Baillie and Wagstaff, "Lucas pseudoprimes", 1980) on V alone: the
// ladder keeps V_k, V_(k+1) and Q^k, and U_d = 0 is read from D U_d = 2 V_(d+1) - P V_d, D being
// prime to n. No halving and no U on the way.
#include "factor/strong_lucas.h"

#include <cstdint>
#include <type_traits>

#include "bignum/field.h"
#include "bignum/limbs.h"
#include "factor/perfect_power.h"

namespace {

// n mod m for a small m.
uint32_t Remainder(const BigNumber& n, uint32_t m) {
  uint64_t value[limbs::MaxCellLimbs];
  const int count = limbs::LoadAll(n, value);
  uint64_t r = 0;
  for (int i = count - 1; i >= 0; --i) limbs::Div128(r, value[i], m, r);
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

bool Bit(const uint64_t* d, int i) { return (d[i / 64] >> (i % 64)) & 1; }

// The strong Lucas test proper, on n's field: the ladder to V_d, then V_(d 2^r) for r < s.
template <typename F>
bool LucasOnField(const F& f, int64_t q, const uint64_t* d, int bits, int s) {
  using Value = typename F::Value;
  const Value zero{};
  Value plain{};
  plain.limb[0] = static_cast<uint64_t>(q < 0 ? -q : q);
  Value qForm = montgomery::ToForm(f.m, plain);
  if (q < 0) qForm = f.Subtract(zero, qForm);
  const Value two = f.Add(f.One(), f.One());

  Value v = two;          // V_k, from k = 0
  Value vNext = f.One();  // V_(k+1); V_1 = P = 1
  Value qk = f.One();     // Q^k
  for (int i = bits - 1; i >= 0; --i) {
    // V_(2k+1) = V_k V_(k+1) - P Q^k in either case.
    const Value t = f.Subtract(f.Multiply(v, vNext), qk);
    if (Bit(d, i)) {  // k := 2k + 1: V_(2k+2) = V_(k+1)^2 - 2 Q^(k+1)
      v = t;
      const Value qk1 = f.Multiply(qk, qForm);
      vNext = f.Subtract(f.Subtract(f.Square(vNext), qk1), qk1);
      qk = f.Multiply(qk, qk1);
    } else {  // k := 2k: V_2k = V_k^2 - 2 Q^k
      vNext = t;
      v = f.Subtract(f.Subtract(f.Square(v), qk), qk);
      qk = f.Square(qk);
    }
  }
  // U_d = 0 exactly when 2 V_(d+1) = V_d.
  if (f.Add(vNext, vNext) == v) return true;
  for (int r = 0; r < s; ++r) {
    if (v == zero) return true;
    if (r + 1 == s) break;
    v = f.Subtract(f.Subtract(f.Square(v), qk), qk);  // V_2k = V_k^2 - 2 Q^k
    qk = f.Square(qk);
  }
  return false;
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

  uint64_t e[limbs::MaxCellLimbs];
  const int bits = limbs::BitLength(e, limbs::LoadAll(d, e));
  return montgomery::WithField(n, montgomery::Policy::Exact,
                               [&](const auto& f) { return LucasOnField(f, q, e, bits, s); });
}
