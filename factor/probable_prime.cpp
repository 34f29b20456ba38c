// The primality test of the factoring, and NextPrime. Below 2^64 it is exact: the bases 2, 7
// and 61 below 2^32 (exact below 4759123141, as the five table primes are), the seven bases of
// Jim Sinclair above. From 2^64 up, the strong test with the first `seedCount` table primes as
// bases and then the strong Lucas test (with base 2 first, Baillie-PSW): strong pseudoprimes to
// any set of fixed bases can be built (Arnault), and no composite is known to pass both.
#include "factor/probable_prime.h"

#include <type_traits>

#include "bignum/field.h"
#include "bignum/limbs.h"
#include "bignum/modular.h"
#include "bignum/montgomery.h"
#include "factor/prime_table.h"
#include "factor/strong_lucas.h"

namespace {

constexpr int MaxBases = 100;
constexpr uint64_t Sinclair[] = {2, 325, 9375, 28178, 450775, 9780504, 1795265022};

using Modulus64 = montgomery::Modulus<1>;
using Residue64 = montgomery::Residue<1>;

inline uint64_t Mul(const Modulus64& m, uint64_t a, uint64_t b) {
  return montgomery::Multiply(m, Residue64{a}, Residue64{b}).limb[0];
}
inline uint64_t Twice(const Modulus64& m, uint64_t a) {
  return montgomery::Add(m, Residue64{a}, Residue64{a}).limb[0];
}

// The last steps of one strong test, from x = a^d (in form): passed when x is 1 or n - 1, or
// when one of s - 1 squarings gives n - 1.
bool StrongTestFinish(const Modulus64& m, uint64_t x, int s) {
  const uint64_t minusOne = m.n.limb[0] - m.one.limb[0];
  if (x == m.one.limb[0] || x == minusOne) return true;
  for (int i = 1; i < s; ++i) {
    x = Mul(m, x, x);
    if (x == minusOne) return true;
  }
  return false;
}

// The strong test to base 2, where a multiplication by the base is a doubling.
bool StrongTestBaseTwo(const Modulus64& m, uint64_t d, int s) {
  uint64_t x = Twice(m, m.one.limb[0]);
  for (int bit = 62 - __builtin_clzll(d); bit >= 0; --bit) {
    x = Mul(m, x, x);
    if ((d >> bit) & 1) x = Twice(m, x);
  }
  return StrongTestFinish(m, x, s);
}

// The strong tests to count bases (plain numbers; a multiple of n passes) at once: the powers
// share the exponent's bits, so their products run side by side.
bool StrongTestMany(const Modulus64& m, const uint64_t* base, int count, uint64_t d, int s) {
  constexpr int Most = 12;
  uint64_t power[Most];
  uint64_t x[Most];
  for (int i = 0; i < count; ++i) x[i] = power[i] = Mul(m, base[i] % m.n.limb[0], m.rSquared.limb[0]);
  for (int bit = 62 - __builtin_clzll(d); bit >= 0; --bit) {
    for (int i = 0; i < count; ++i) x[i] = Mul(m, x[i], x[i]);
    if ((d >> bit) & 1) {
      for (int i = 0; i < count; ++i) x[i] = Mul(m, x[i], power[i]);
    }
  }
  for (int i = 0; i < count; ++i) {
    if (power[i] != 0 && !StrongTestFinish(m, x[i], s)) return false;
  }
  return true;
}

// The strong tests for n of three to eight limbs, on the run-time layer: its powers (one
// product call per step in the window loop) beat the field's inlined ones at these sizes.
bool ProbablePrimeModular(const BigNumber& n, int bases, const BigNumber& d, uint16_t s) {
  ModContext context;
  ModSetup(context, n);
  ModResidue zero{};
  ModResidue minusOne;
  ModSubtract(context, zero, context.one, minusOne);
  for (int i = 0; i < bases; ++i) {
    ModResidue base;
    ModResidue x;
    ModToForm(context, U64ToCell(PrimeTable[i]), base);
    ModPow(context, base, d, x);
    if (ModEqual(context, x, context.one) || ModEqual(context, x, minusOne)) continue;
    bool passed = false;
    for (int j = 1; j < s && !passed; ++j) {
      ModSquare(context, x, x);
      passed = ModEqual(context, x, minusOne);
    }
    if (!passed) return false;
  }
  return true;
}

// The strong tests to the first `bases` table primes for an odd n above 2^64, on n's field (the
// run-time layer from three to eight limbs).
bool ProbablePrimeWide(const BigNumber& n, int bases) {
  BigNumber d;
  DecrementBig(n, d);
  const uint16_t s = HalveWhileEven(d);
  const int limbCount = limbs::LimbCount(n);
  if (limbCount >= 3 && limbCount <= limbs::CellLimbs) return ProbablePrimeModular(n, bases, d, s);
  uint64_t e[limbs::MaxCellLimbs];
  const int bits = limbs::BitLength(e, limbs::LoadAll(d, e));
  return montgomery::WithField(n, montgomery::Policy::Exact, [&](const auto& f) {
    using Value = typename std::decay_t<decltype(f)>::Value;
    const Value minusOne = f.Subtract(Value{}, f.One());
    for (int i = 0; i < bases; ++i) {
      Value base{};
      base.limb[0] = PrimeTable[i];  // below n
      Value x = montgomery::Power(f, montgomery::ToForm(f.m, base), e, bits);
      if (x == f.One() || x == minusOne) continue;
      bool passed = false;
      for (int j = 1; j < s && !passed; ++j) {
        x = f.Square(x);
        passed = x == minusOne;
      }
      if (!passed) return false;
    }
    return true;
  });
}

}  // namespace

int ProbablePrimeBases(int seedCount) {
  return seedCount < 1 ? 1 : (seedCount > MaxBases ? MaxBases : seedCount);
}

bool IsPrime64(uint64_t n) {
  if (n < 13) return n == 2 || n == 3 || n == 5 || n == 7 || n == 11;
  if (n % 2 == 0) return false;
  const Modulus64 m = montgomery::MakeModulus(Residue64{n});
  uint64_t d = n - 1;
  const int s = __builtin_ctzll(d);
  d >>= s;
  // Base 2 comes first in both sets and exposes nearly every composite on its own.
  if (!StrongTestBaseTwo(m, d, s)) return false;
  if (n >> 32 == 0) {
    constexpr uint64_t rest[] = {7, 61};
    return StrongTestMany(m, rest, 2, d, s);
  }
  return StrongTestMany(m, Sinclair + 1, 6, d, s);
}

bool IsProbablePrime(const BigNumber& n, int seedCount) {
  if (FitsU64(n)) return IsPrime64(CellToU64(n));
  if (n.word[0] % 2 == 0) return false;
  return ProbablePrimeWide(n, ProbablePrimeBases(seedCount)) && IsStrongLucasProbablePrime(n);
}

void NextPrime(BigNumber& n, int seedCount) {
  if (n.length == 2 && n.word[0] <= 2) {
    n = U64ToCell(n.word[0] == 2 ? 3 : 2);
    return;
  }
  BigNumber v = n;
  if (v.word[0] % 2 == 0) DecrementBig(v, v);
  if (FitsU64(v)) {
    uint64_t w = CellToU64(v);
    while (w < UINT64_MAX - 1) {
      w += 2;
      if (IsPrime64(w)) {
        n = U64ToCell(w);
        return;
      }
    }
    v = U64ToCell(w);  // 2^64 - 1: go on in the wide cells
  }
  do {
    if (!AddSmallBig(v, 2)) return;  // no probable prime left below 2^512: n stays
  } while (!IsProbablePrime(v, seedCount));
  n = v;
}
