// FactorPastRho: a list of composite parts, each divided by the primes known, tested, checked
// for a perfect power and split by the first method that finds a factor.
#include "factor/past_rho.h"

#include <string>

#include "bignum/decimal.h"
#include "bignum/limbs.h"
#include "factor/factorise.h"
#include "factor/perfect_power.h"
#include "factor/siqs/native64.h"
#include "factor/siqs/siqs.h"

namespace {

// The quadratic sieve's range in decimal digits; below it ECM alone is quick, above it the
// sieve would run for days.
constexpr int SiqsLowestDigits = 20;
constexpr int SiqsHighestDigits = 100;
// Primes below this bound are divided out first: the sieve and the curves want none of them.
constexpr uint32_t SmallPrimeBound = 1u << 16;

bool IsOne(const BigNumber& n) { return n.length == 2 && n.word[0] == 1; }

int DecimalDigits(const BigNumber& n) { return static_cast<int>(BigToDecimal(n).size()); }

// n mod p for p < 2^32.
uint32_t Remainder(const BigNumber& n, uint32_t p) {
  limbs::u64 value[limbs::CellLimbs];
  const int count = limbs::Load(n, value);
  limbs::u64 r = 0;
  for (int i = count - 1; i >= 0; --i) limbs::Div128(r, value[i], p, r);
  return static_cast<uint32_t>(r);
}

// n := n / p^e with e as large as it goes; true when p divided n.
bool DivideOut(BigNumber& n, const BigNumber& p) {
  bool divided = false;
  for (;;) {
    BigNumber quotient;
    BigNumber remainder;
    DivModBig(n, p, quotient, remainder);
    if (remainder.length != 2 || remainder.word[0] != 0) return divided;
    n = quotient;
    divided = true;
  }
}

// The primes above the trial-division table's 7919 and below SmallPrimeBound.
const std::vector<uint32_t>& SmallPrimes() {
  static const std::vector<uint32_t> primes = [] {
    std::vector<bool> composite(SmallPrimeBound, false);
    std::vector<uint32_t> list;
    for (uint32_t p = 2; p < SmallPrimeBound; ++p) {
      if (composite[p]) continue;
      for (uint32_t q = p * p; q < SmallPrimeBound; q += p) composite[q] = true;
      if (p > 7919) list.push_back(p);
    }
    return list;
  }();
  return primes;
}

// Divides out the SmallPrimes that divide n, appending them to primes.
void DivideSmallPrimes(BigNumber& n, std::vector<BigNumber>& primes) {
  for (const uint32_t p : SmallPrimes()) {
    if (Remainder(n, p) != 0) continue;
    const BigNumber prime = SmallBig(p);
    DivideOut(n, prime);
    primes.push_back(prime);
  }
}

// A factor 1 < factor < m of a composite m that is no perfect power and has no prime below
// SmallPrimeBound, by the methods in their order.
uint16_t Split(const BigNumber& m, const FactorControl& control, BigNumber& factor) {
  if (FitsU64(m)) {
    const uint64_t f = siqs::SplitComposite64(CellToU64(m));
    factor = U64ToCell(f);
    return f != 0 ? FactorComplete : FactorFailed;
  }
  const int digits = DecimalDigits(m);
  if (digits >= SiqsLowestDigits && digits <= SiqsHighestDigits) {
    const uint16_t status = SiqsFindFactor(m, control, factor);
    if (status != FactorFailed) return status;
  }
  return FactorFailed;
}

}  // namespace

uint16_t FactorPastRho(const BigNumber& n, const FactorControl& control, std::vector<BigNumber>& primes) {
  std::vector<BigNumber> parts{n};
  DivideSmallPrimes(parts.front(), primes);
  while (!parts.empty()) {
    BigNumber m = parts.back();
    parts.pop_back();
    for (const BigNumber& p : primes) DivideOut(m, p);
    if (IsOne(m)) continue;
    if (IsProbablePrime(m)) {
      primes.push_back(m);
      continue;
    }
    if (control.poll && control.poll()) return FactorInterrupted;
    BigNumber root;
    if (PerfectPower(m, root) > 1) {
      parts.push_back(root);
      continue;
    }
    BigNumber factor;
    const uint16_t status = Split(m, control, factor);
    if (status != FactorComplete) return status;
    BigNumber quotient;
    BigNumber remainder;
    DivModBig(m, factor, quotient, remainder);
    parts.push_back(quotient);
    parts.push_back(factor);
  }
  return FactorComplete;
}
