// One chain step, the ring test and the factorisation display.
#include <vector>

#include "bignum/decimal.h"
#include "chain/chain.h"
#include "console/console_primitives.h"
#include "factor/factorise.h"
#include "factor/known_primes.h"
#include "platform/console.h"

namespace {

// The next term from the term's whole factorisation; `next` stays as it was when it is too large.
uint16_t NextFromFactors(const BigNumber& term, BigNumber& next, const FactorTable& factors,
                         const ExponentTable& exponents) {
  BigNumber sigma;
  BigNumber candidate;
  if (!DivisorSum(term, sigma, candidate, factors, exponents)) return StepTooLarge;
  next = candidate;
  return FactorComplete;
}

}  // namespace

uint16_t ChainStep(const BigNumber& term, BigNumber& next, Factorisation& factorisation,
                   const FactorControl& control) {
  FactorTable& factors = factorisation.factors;
  ExponentTable& exponents = factorisation.exponents;
  const uint16_t status = Factorise(term, factors, exponents, control);
  if (status != FactorComplete) return status;
  return NextFromFactors(term, next, factors, exponents);
}

uint16_t ChainStepFromListed(const BigNumber& term, const TermFactors& listed, bool complete, BigNumber& next,
                             Factorisation& factorisation, const FactorControl& control) {
  FactorTable& factors = factorisation.factors;
  ExponentTable& exponents = factorisation.exponents;
  uint16_t status = FactorComplete;
  if (complete && listed.size() <= static_cast<size_t>(FactorCapacity)) {
    exponents.entry[0] = static_cast<uint16_t>(listed.size());
    for (size_t i = 0; i < listed.size(); ++i) {
      factors.cell[i + 1] = listed[i].prime;
      exponents.entry[i + 1] = listed[i].exponent;
    }
  } else {
    std::vector<BigNumber> known;
    for (const PrimePower& power : listed) known.push_back(power.prime);
    status = FactoriseWithKnownPrimes(term, known, factors, exponents, control);
    if (status != FactorComplete) return status;
  }
  return NextFromFactors(term, next, factors, exponents);
}

bool FindRing(const Chain& chain, BigNumber& x) {
  const int count = chain.chainCount;
  if (count == 0) return false;
  x = chain.cells[count - 1];
  // The nearest earlier cell with the probe's value; a match in cell 0 is not accepted.
  int i = count - 2;
  while (i > 0 && CompareBig(chain.cells[i], x) != BigEqual) --i;
  if (i <= 0) return false;
  for (int j = i; j <= count - 1; ++j) {
    if (CompareBig(chain.cells[j], x) == BigSmaller) x = chain.cells[j];
  }
  return true;
}

void ShowFactorisation(const Factorisation& factorisation, TextOutput* chainFile) {
  const int count = factorisation.exponents.entry[0];
  for (int i = 1; i <= count; ++i) {
    const std::string prime = BigToDecimal(factorisation.factors.cell[i]);
    ScreenWrite(prime);
    if (chainFile) chainFile->Write(prime);
    const unsigned exponent = factorisation.exponents.entry[i];
    if (exponent > 1) {
      const std::string power = "^" + std::to_string(exponent);
      ConsoleWrite(power);
      if (chainFile) chainFile->Write(power);
    }
    if (i < count) {
      ScreenWrite(" * ");
      if (chainFile) chainFile->Write(" * ");
    }
  }
  if (chainFile) chainFile->WriteLineEnd();
  ConsoleWriteLineEnd();
}

bool BigToInt32(const BigNumber& n, int32_t& value) {
  if (n.length > 4) return false;
  uint32_t v = n.word[0];
  if (n.length == 4) v |= static_cast<uint32_t>(n.word[1]) << 16;
  if (v > 0x7FFFFFFFu) return false;
  value = static_cast<int32_t>(v);
  return true;
}
