// Factorise: trial division, then for the cofactor left the probable-prime test and the
// factor search in turn, each factor divided out as often as it goes.
#include "factor/factorise.h"

#include "factor/factor_search.h"
#include "bignum/limbs.h"
#include "factor/probable_prime.h"
#include "factor/trial_division.h"
#include "console/parameters.h"

namespace {

// The rest of Factorise for a cofactor below 2^64.
uint16_t FactoriseRest64(uint64_t cofactor, uint16_t& shift, FactorTable& factors,
                         ExponentTable& exponents, const FactorControl& control) {
  for (;;) {
    if (IsProbablePrime64(cofactor, ProbablePrimeBases(cofactor >> 32 == 0))) {
      return AppendFactor(U64ToCell(cofactor), 1, factors, exponents) ? FactorComplete : FactorFailed;
    }
    BigNumber found;
    const uint16_t status = FindFactor(U64ToCell(cofactor), shift, found, control.poll);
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
  uint16_t shift = parameters.initialShift;
  BigNumber cofactor = n;
  if (TrialDivide(cofactor, factors, exponents)) return FactorComplete;
  for (;;) {
    if (FitsU64(cofactor)) return FactoriseRest64(CellToU64(cofactor), shift, factors, exponents, control);
    if (IsProbablePrime(cofactor)) {
      return AppendFactor(cofactor, 1, factors, exponents) ? FactorComplete : FactorFailed;
    }
    BigNumber g;
    const uint16_t status = FindFactor(cofactor, shift, g, control.poll);
    if (status != FactorComplete) return status;
    uint16_t e = 0;
    for (;;) {
      BigNumber quotient;
      BigNumber remainder;
      DivModBig(cofactor, g, quotient, remainder);
      if (remainder.length != 2 || remainder.word[0] != 0) break;
      cofactor = quotient;
      ++e;
    }
    if (!AppendFactor(g, e, factors, exponents)) return FactorFailed;
    if (cofactor.length == 2 && cofactor.word[0] == 1) return FactorComplete;
  }
}
