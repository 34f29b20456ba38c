// Factorise from known primes: divide them out, factor the cofactor, merge ascending.
#include "factor/known_primes.h"

#include <algorithm>

#include "factor/trial_division.h"

namespace {

struct Power {
  BigNumber prime;
  uint16_t exponent;
};

bool IsOne(const BigNumber& n) { return n.length == 2 && n.word[0] == 1; }

}  // namespace

uint16_t FactoriseWithKnownPrimes(const BigNumber& n, const std::vector<BigNumber>& known,
                                  FactorTable& factors, ExponentTable& exponents,
                                  const FactorControl& control) {
  std::vector<Power> powers;
  BigNumber cofactor = n;
  static const BigNumber two = SmallBig(2);
  for (const BigNumber& p : known) {
    if (CompareBig(p, two) == BigSmaller) continue;  // no prime
    uint16_t e = 0;
    for (;;) {
      BigNumber quotient;
      BigNumber remainder;
      DivModBig(cofactor, p, quotient, remainder);
      if (remainder.length != 2 || remainder.word[0] != 0) break;
      cofactor = quotient;
      ++e;
    }
    if (e > 0) powers.push_back({p, e});
  }
  uint16_t status = FactorComplete;
  if (!IsOne(cofactor)) {
    Factorisation rest;
    status = Factorise(cofactor, rest.factors, rest.exponents, control);
    for (int i = 1; i <= rest.exponents.entry[0]; ++i) {
      powers.push_back({rest.factors.cell[i], rest.exponents.entry[i]});
    }
  }
  std::sort(powers.begin(), powers.end(),
            [](const Power& a, const Power& b) { return CompareBig(a.prime, b.prime) == BigSmaller; });
  exponents.entry[0] = 0;
  for (const Power& power : powers) {
    if (!AppendFactor(power.prime, power.exponent, factors, exponents)) return FactorFailed;
  }
  return status;
}
