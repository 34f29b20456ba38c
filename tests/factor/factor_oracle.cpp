#include "tests/factor/factor_oracle.h"

#include "console/parameters.h"
#include "factor/factorise.h"
#include "tests/support/literal_bignum.h"

namespace {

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

bool Poll(Polls& polls) {
  ++polls.count;
  return polls.poll && polls.poll();
}

enum { Found, Failed, Interrupted };

int OneAttempt(const BigNumber& n, uint16_t c, BigNumber& factor, Polls& polls) {
  const int m = parameters.gcdPeriod == 0 ? 1 : parameters.gcdPeriod;
  BigNumber y = Small(parameters.initialValue);
  BigNumber q = Small(1);
  BigNumber x;
  BigNumber ys;
  BigNumber g;
  BigNumber d;
  for (long r = 1;; r *= 2) {
    if (r > 32768) return Failed;
    x = y;
    for (long i = 0; i < r; ++i) y = Iterate(y, c, n);
    long k = 0;
    do {
      ys = y;
      const long steps = m < r - k ? m : r - k;
      for (long i = 0; i < steps; ++i) {
        y = Iterate(y, c, n);
        if (Poll(polls)) return Interrupted;
        literal::AbsDiffBig(y, x, d);
        q = MulMod(q, d, n);
      }
      literal::GcdBig(q, n, g);
      k += m;
    } while (IsOne(g) && k < r);
    if (!IsOne(g)) break;
  }
  if (literal::CompareBig(g, n) == BigEqual) {
    do {
      ys = Iterate(ys, c, n);
      if (Poll(polls)) return Interrupted;
      literal::AbsDiffBig(ys, x, d);
      literal::GcdBig(n, d, g);
    } while (IsOne(g));
    if (literal::CompareBig(g, n) == BigEqual) return Failed;
  }
  int bases = g.length <= 4 ? 5 : parameters.seedCount;
  bases = bases < 1 ? 1 : (bases > 100 ? 100 : bases);
  if (!OracleIsProbablePrime(g, bases)) return Failed;
  factor = g;
  return Found;
}

}  // namespace

bool OracleIsProbablePrime(const BigNumber& n, int bases) {
  if (n.length == 2 && n.word[0] <= 11) {
    const uint16_t v = n.word[0];
    return v == 2 || v == 3 || v == 5 || v == 7 || v == 11;
  }
  if (n.word[0] % 2 == 0) return false;
  BigNumber minusOne;
  literal::DecrementBig(n, minusOne);
  BigNumber d = minusOne;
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
  for (uint64_t p = 2; p * p <= n; ++p) {
    if (n % p == 0) return false;
  }
  return true;
}
