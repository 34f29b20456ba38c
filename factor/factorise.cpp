// Factorise: trial division, then for the cofactor left the probable-prime test and the
// factor search in turn, each factor divided out as often as it goes; a cofactor the search
// gives up on goes past rho.
#include "factor/factorise.h"

#include <algorithm>
#include <string>
#include <vector>

#include "bignum/decimal.h"
#include "bignum/limbs.h"
#include "factor/factor_search.h"
#include "factor/past_rho.h"
#include "factor/probable_prime.h"
#include "factor/trial_division.h"

namespace {

// cofactor := cofactor / g^e with e as large as it goes; returns e.
uint16_t DivideOut(BigNumber& cofactor, const BigNumber& g) {
  uint16_t e = 0;
  for (;;) {
    BigNumber quotient;
    BigNumber remainder;
    DivModBig(cofactor, g, quotient, remainder);
    if (remainder.length != 2 || remainder.word[0] != 0) return e;
    cofactor = quotient;
    ++e;
  }
}

// True when n < 10^digits (digits >= 0). Cost: one comparison after the first call (a count of
// the digits past 10^155).
bool BelowPowerOfTen(const BigNumber& n, int digits) {
  static const std::vector<BigNumber> powers = [] {
    // 10^0 .. 10^154; every cell below 2^512 lies below 10^155.
    std::vector<BigNumber> table;
    BigNumber power;
    for (std::string text = "1"; text.size() <= 155 && DecimalToBig(text, power); text += '0') {
      table.push_back(power);
    }
    return table;
  }();
  if (static_cast<size_t>(digits) < powers.size()) return CompareBig(n, powers[digits]) == BigSmaller;
  return n.high.Empty() || static_cast<int>(BigToDecimal(n).size()) <= digits;
}

// How far past rho the cofactors of n go, and whether rho is passed over (every method).
struct PastRhoReach {
  int digits;
  bool atOnce;
};
PastRhoReach ReachFor(const BigNumber& n, const FactorControl& control) {
  if (control.everyMethodBelowDigits > 0 && BelowPowerOfTen(n, control.everyMethodBelowDigits)) {
    return {FullEffort, true};
  }
  return {control.effortDigits, false};
}

// The rest of Factorise for a composite cofactor rho gave up on: the methods past rho when the
// effort reaches it, their primes entered in ascending order so that the tables never depend on
// which method or thread found which prime first.
uint16_t FactorisePastRho(BigNumber cofactor, int reach, FactorTable& factors, ExponentTable& exponents,
                          const FactorControl& control) {
  if (static_cast<int>(BigToDecimal(cofactor).size()) > reach) return FactorFailed;
  std::vector<BigNumber> primes;
  const uint16_t status = FactorPastRho(cofactor, control, primes);
  std::sort(primes.begin(), primes.end(),
            [](const BigNumber& a, const BigNumber& b) { return CompareBig(a, b) == BigSmaller; });
  for (const BigNumber& p : primes) {
    const uint16_t e = DivideOut(cofactor, p);
    if (e > 0 && !AppendFactor(p, e, factors, exponents)) return FactorFailed;
  }
  return status;
}

// The rest of Factorise for a cofactor below 2^64.
uint16_t FactoriseRest64(uint64_t cofactor, uint16_t& shift, PastRhoReach reach, FactorTable& factors,
                         ExponentTable& exponents, const FactorControl& control) {
  for (;;) {
    if (IsPrime64(cofactor)) {
      return AppendFactor(U64ToCell(cofactor), 1, factors, exponents) ? FactorComplete : FactorFailed;
    }
    if (reach.atOnce) return FactorisePastRho(U64ToCell(cofactor), reach.digits, factors, exponents, control);
    BigNumber found;
    const uint16_t status = FindFactor(U64ToCell(cofactor), shift, found, control);
    if (status == FactorFailed) {
      return FactorisePastRho(U64ToCell(cofactor), reach.digits, factors, exponents, control);
    }
    if (status != FactorComplete) return status;
    const uint64_t g = CellToU64(found);
    uint16_t e = 0;
    while (cofactor % g == 0) {
      cofactor /= g;
      ++e;
    }
    if (!AppendFactor(found, e, factors, exponents)) return FactorFailed;
    if (cofactor == 1) return FactorComplete;
  }
}

}  // namespace

uint16_t Factorise(const BigNumber& n, FactorTable& factors, ExponentTable& exponents,
                   const FactorControl& control) {
  exponents.entry[0] = 0;
  uint16_t shift = control.settings.initialShift;
  BigNumber cofactor = n;
  if (TrialDivide(cofactor, factors, exponents)) return FactorComplete;
  const PastRhoReach reach = ReachFor(n, control);
  for (;;) {
    if (FitsU64(cofactor)) {
      return FactoriseRest64(CellToU64(cofactor), shift, reach, factors, exponents, control);
    }
    if (IsProbablePrime(cofactor, control.settings.seedCount)) {
      return AppendFactor(cofactor, 1, factors, exponents) ? FactorComplete : FactorFailed;
    }
    // Within a record run's effort the methods past rho split a cofactor quicker than rho's
    // attempts, which on these sizes mostly give up (the a command keeps rho's order).
    const bool withinEffort =
        control.effortDigits < FullEffort && BelowPowerOfTen(cofactor, control.effortDigits);
    if (reach.atOnce || withinEffort)
      return FactorisePastRho(cofactor, reach.digits, factors, exponents, control);
    BigNumber g;
    const uint16_t status = FindFactor(cofactor, shift, g, control);
    if (status == FactorFailed) return FactorisePastRho(cofactor, reach.digits, factors, exponents, control);
    if (status != FactorComplete) return status;
    const uint16_t e = DivideOut(cofactor, g);
    if (!AppendFactor(g, e, factors, exponents)) return FactorFailed;
    if (cofactor.length == 2 && cofactor.word[0] == 1) return FactorComplete;
  }
}
