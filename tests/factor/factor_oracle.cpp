/*
 * Computes reference answers for primality and factor search by dividing out every product
 * exactly, at the cost of speed. The search runs one Pollard rho attempt per shift, and a divisor
 * counts as found only once the primality test accepts it. That test uses strong tests to prime
 * bases, joined by a strong Lucas test for numbers longer than 8 bytes. Search settings come from
 * the global parameters, so they must be set before a call. The caller owns the poll count, which
 * is added to and not reset.
 */
#include "tests/factor/factor_oracle.h"

#include <utility>

#include "console/parameters.h"
#include "factor/factorise.h"
#include "tests/support/literal_bignum.h"

namespace {

// length counts bytes, two per 16-bit word. Zero also has length 2, the form IsOne and IsZero
// compare against.
BigNumber Small(uint16_t v) {
  BigNumber n{};
  n.length = 2;
  n.word[0] = v;
  return n;
}

bool IsOne(const BigNumber& n) { return n.length == 2 && n.word[0] == 1; }

// (a * b) mod n, with a double-width product.
BigNumber MulMod(const BigNumber& a, const BigNumber& b, const BigNumber& n) {
  literal::Wide q;
  literal::Wide r;
  literal::DivModWide(literal::MultiplyWide(literal::ToWide(a), literal::ToWide(b)), literal::ToWide(n), q,
                      r);
  BigNumber out;
  literal::FromWide(r, out);
  return out;
}

// v * v + c mod n.
BigNumber Iterate(const BigNumber& v, uint16_t c, const BigNumber& n) {
  literal::Wide s = literal::AddWide(literal::MultiplyWide(literal::ToWide(v), literal::ToWide(v)),
                                     literal::ToWide(Small(c)));
  literal::Wide q;
  literal::Wide r;
  literal::DivModWide(s, literal::ToWide(n), q, r);
  BigNumber out;
  literal::FromWide(r, out);
  return out;
}

// The poll of the search being replayed, and the count of its calls.
struct Polls {
  const std::function<bool()>& poll;
  long& count;
};

// Counts the call even when no poll is set; an empty poll never interrupts.
bool Poll(Polls& polls) {
  ++polls.count;
  return polls.poll && polls.poll();
}

enum { Found, Failed, Interrupted };

int OneAttempt(const BigNumber& n, uint16_t c, BigNumber& factor, Polls& polls) {
  // A period of 0 must become 1: with m = 0 a batch would take no steps and k would never reach r.
  const int m = parameters.gcdPeriod == 0 ? 1 : parameters.gcdPeriod;
  BigNumber y = Small(parameters.initialValue);
  BigNumber q = Small(1);
  BigNumber x;
  BigNumber ys;
  BigNumber g;
  BigNumber d;
  for (long r = 1;; r *= 2) {
    // Stages 1, 2, 4 to 32768 add up to 65535 polled steps before the attempt gives up.
    if (r > 32768) return Failed;
    x = y;
    // These r steps are neither polled nor compared with x; only the next r are.
    for (long i = 0; i < r; ++i) y = Iterate(y, c, n);
    long k = 0;
    do {
      // Keeps the start of the batch, so that it can be replayed if its gcd turns out to be n.
      ys = y;
      const long steps = m < r - k ? m : r - k;
      for (long i = 0; i < steps; ++i) {
        y = Iterate(y, c, n);
        if (Poll(polls)) return Interrupted;
        literal::AbsDiffBig(y, x, d);
        // One gcd then serves the whole batch. Once a difference is 0 mod n, q stays 0 and the gcd
        // is n.
        q = MulMod(q, d, n);
      }
      literal::GcdBig(q, n, g);
      k += m;
    } while (IsOne(g) && k < r);
    if (!IsOne(g)) break;
  }
  // The batch took in all of n at once. Replaying it from ys with a gcd per step can separate the
  // factors. The loop ends because q was coprime to n before this batch, so some difference in it
  // shares a factor with n.
  if (literal::CompareBig(g, n) == BigEqual) {
    do {
      ys = Iterate(ys, c, n);
      if (Poll(polls)) return Interrupted;
      literal::AbsDiffBig(ys, x, d);
      literal::GcdBig(n, d, g);
    } while (IsOne(g));
    if (literal::CompareBig(g, n) == BigEqual) return Failed;
  }
  // A composite divisor fails the attempt too, and factor is left unchanged.
  if (!OracleProbablePrimeTest(g, parameters.seedCount)) return Failed;
  factor = g;
  return Found;
}

}  // namespace

bool OracleIsProbablePrime(const BigNumber& n, int bases) {
  // A base equal to a prime n would give the power 0 and reject it, so the five smallest bases
  // need n above 11. More bases need a larger n.
  if (n.length == 2 && n.word[0] <= 11) {
    const uint16_t v = n.word[0];
    return v == 2 || v == 3 || v == 5 || v == 7 || v == 11;
  }
  if (n.word[0] % 2 == 0) return false;
  BigNumber minusOne;
  literal::DecrementBig(n, minusOne);
  BigNumber d = minusOne;
  // n - 1 = d * 2^s. For n = 13, d = 3 and s = 2: base 2 gives 8, and its square 64 is 12 mod 13,
  // which is n - 1, so the base passes.
  const uint16_t s = literal::HalveWhileEven(d);
  for (int i = 0; i < bases; ++i) {
    BigNumber x;
    literal::PowModExact(Small(PrimeTable[i]), d, n, x);
    if (IsOne(x) || literal::CompareBig(x, minusOne) == BigEqual) continue;
    bool passed = false;
    for (int j = 1; j < s && !passed; ++j) {
      x = MulMod(x, x, n);
      passed = literal::CompareBig(x, minusOne) == BigEqual;
    }
    if (!passed) return false;
  }
  return true;
}

namespace {

literal::Wide Wide(const BigNumber& n) { return literal::ToWide(n); }

BigNumber Reduce(const literal::Wide& w, const BigNumber& n) {
  literal::Wide q;
  literal::Wide r;
  literal::DivModWide(w, Wide(n), q, r);
  BigNumber out;
  literal::FromWide(r, out);
  return out;
}

BigNumber AddMod(const BigNumber& a, const BigNumber& b, const BigNumber& n) {
  return Reduce(literal::AddWide(Wide(a), Wide(b)), n);
}

// a - b mod n for a, b < n.
BigNumber SubMod(const BigNumber& a, const BigNumber& b, const BigNumber& n) {
  // Adding n - b avoids a negative difference; b = 0 gives n, which the reduction removes.
  BigNumber negB;
  literal::AbsDiffBig(n, b, negB);
  return AddMod(a, negB, n);
}

// a / 2 mod n (n odd): a or a + n, whichever is even, halved.
BigNumber HalfMod(const BigNumber& a, const BigNumber& n) {
  const literal::Wide even = a.word[0] % 2 == 0 ? Wide(a) : literal::AddWide(Wide(a), Wide(n));
  literal::Wide q;
  literal::Wide r;
  literal::DivModWide(even, Wide(Small(2)), q, r);
  BigNumber out;
  literal::FromWide(q, out);
  return out;
}

bool IsZero(const BigNumber& n) { return n.length == 2 && n.word[0] == 0; }

// The residue of sign * m mod n.
BigNumber Signed(int sign, uint16_t m, const BigNumber& n) {
  // m may exceed n, and SubMod needs its operands below n.
  const BigNumber v = Reduce(Wide(Small(m)), n);
  return sign > 0 || IsZero(v) ? v : SubMod(Small(0), v, n);
}

// The Jacobi symbol (a/n), a < n, n odd: halve a, swap by reciprocity, reduce.
int Jacobi(BigNumber a, BigNumber n) {
  int result = 1;
  while (!IsZero(a)) {
    while (a.word[0] % 2 == 0) {
      literal::Wide q;
      literal::Wide r;
      literal::DivModWide(Wide(a), Wide(Small(2)), q, r);
      literal::FromWide(q, a);
      if (n.word[0] % 8 == 3 || n.word[0] % 8 == 5) result = -result;
    }
    std::swap(a, n);
    if (a.word[0] % 4 == 3 && n.word[0] % 4 == 3) result = -result;
    a = Reduce(Wide(a), n);
  }
  // n now holds the gcd of the two inputs, so a common factor gives 0.
  return IsOne(n) ? result : 0;
}

}  // namespace

bool OracleStrongLucas(const BigNumber& n) {
  int sign = 1;
  uint16_t m = 5;
  // Tries D = 5, -7, 9, -11 and so on until the symbol is -1.
  for (;; m += 2, sign = -sign) {
    // Only a square gets this far among the numbers of the tests: (D/n) is never -1 for it.
    if (m > 1001) return false;
    const int j = Jacobi(Signed(sign, m, n), n);
    if (j == -1) break;
    // m and n share a factor. For n = 11 the symbols of 5, -7 and 9 are 1, then -11 gives 0 with n
    // equal to m, and trial division settles it.
    if (j == 0) {
      if (literal::CompareBig(n, Small(m)) != BigEqual) return false;
      for (uint16_t q = 3; q * q <= m; q += 2) {
        if (m % q == 0) return false;
      }
      return true;
    }
  }
  const BigNumber d = Signed(sign, m, n);
  // Q = (1 - D) / 4: -(m - 1) / 4 for D = m, (m + 1) / 4 for D = -m.
  const BigNumber q = Signed(-sign, static_cast<uint16_t>(sign > 0 ? (m - 1) / 4 : (m + 1) / 4), n);
  // With (D/n) = -1 a prime n divides U_(n+1), so n + 1 is split into an odd k times 2^s.
  BigNumber k = n;
  literal::AddSmallBig(k, 1);
  const uint16_t s = literal::HalveWhileEven(k);
  int top = k.length / 2 * 16 - 1;
  while (((k.word[top / 16] >> (top % 16)) & 1) == 0) --top;
  BigNumber u = Small(1);
  BigNumber v = Small(1);  // V_1 = P = 1
  BigNumber qk = q;
  // U_1 and V_1 already stand for the top bit. For n = 13, D = 5, Q = -1 and k = 7: U goes 1, 2,
  // then 13, which is 0, so n passes.
  for (int i = top - 1; i >= 0; --i) {
    u = MulMod(u, v, n);  // U_2k = U_k V_k, V_2k = V_k^2 - 2 Q^k
    v = SubMod(MulMod(v, v, n), AddMod(qk, qk, n), n);
    qk = MulMod(qk, qk, n);
    if ((k.word[i / 16] >> (i % 16)) & 1) {  // U_(2k+1) = (P U + V) / 2, V_(2k+1) = (D U + P V) / 2
      // Held apart because the new v still needs the old u.
      const BigNumber u1 = HalfMod(AddMod(u, v, n), n);
      v = HalfMod(AddMod(MulMod(d, u, n), v, n), n);
      u = u1;
      qk = MulMod(qk, q, n);
    }
  }
  if (IsZero(u)) return true;
  // Looks for a zero among V_k, V_2k and so on, s values in all, doubling the index each round.
  for (int r = 0; r < s; ++r) {
    if (IsZero(v)) return true;
    v = SubMod(MulMod(v, v, n), AddMod(qk, qk, n), n);
    qk = MulMod(qk, qk, n);
  }
  return false;
}

bool OracleProbablePrimeTest(const BigNumber& n, int seedCount) {
  if (n.length <= 4) return OracleIsProbablePrime(n, 5);  // exact below 2152302898747
  if (n.length <= 8) return OracleIsProbablePrime(n, 12);
  // At least one base must run, or the strong test would accept every odd n.
  const int bases = seedCount < 1 ? 1 : (seedCount > 100 ? 100 : seedCount);
  return OracleIsProbablePrime(n, bases) && OracleStrongLucas(n);
}

// shift is both input and output, and ends at the shift of the last attempt begun. The bound is
// checked after an attempt fails, so a bound below the first shift still allows one attempt.
uint16_t OracleFindFactor(const BigNumber& n, uint16_t& shift, BigNumber& factor, long& count,
                          const std::function<bool()>& poll) {
  Polls polls{poll, count};
  for (;;) {
    if (Poll(polls)) return FactorInterrupted;
    const int result = OneAttempt(n, shift, factor, polls);
    if (result == Found) return FactorComplete;
    if (result == Interrupted) return FactorInterrupted;
    if (shift >= parameters.shiftBound) return FactorFailed;
    ++shift;
  }
}

bool PlainIsPrime(uint64_t n) {
  if (n < 2) return false;
  // Stopping at the square root is enough, since a composite n has a divisor no larger than that.
  for (uint64_t p = 2; p * p <= n; ++p) {
    if (n % p == 0) return false;
  }
  return true;
}
