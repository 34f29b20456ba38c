// Factorise and the factor tables (first version: trial division only is wired later).
#include "factor/factorise.h"

FactorTable factorTable;
ExponentTable exponentTable;
bool (*factorSearchPoll)() = nullptr;

bool TrialDivide(BigNumber&, FactorTable&, ExponentTable& exponents) {
  exponents.entry[0] = 0;
  return false;
}
bool IsProbablePrime(const BigNumber&) { return false; }
void NextPrime(BigNumber&) {}
uint16_t Factorise(const BigNumber&, FactorTable&, ExponentTable& exponents) {
  exponents.entry[0] = 0;
  return FactorFailed;
}
bool DivisorSum(const BigNumber&, BigNumber&, BigNumber&, const FactorTable&, const ExponentTable&) {
  return false;
}
