// FactorPastRho: a list of composite parts, each divided by the primes known, tested, checked
// for a perfect power and split by the first method that finds a factor.
#include "factor/past_rho.h"

#include <string>

#include "bignum/decimal.h"
#include "bignum/limbs.h"
#include "factor/ecm/ecm.h"
#include "factor/ecm/pminus1.h"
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

// P-1 once per cofactor: cheap beside the curves, and it finds the factors with a smooth p - 1.
// The bounds grow with the cofactor so that P-1 stays a small share of what follows.
uint16_t TryPMinus1(const BigNumber& m, int digits, const FactorControl& control, BigNumber& factor) {
  const uint64_t b1 = digits < 40 ? 10000 : 100000;
  return PMinus1FindFactor(m, b1, 50 * b1, control, factor);
}

// The ECM levels of the schedule from `first` for factors of at most `factorDigits` digits;
// each level's curves come after the earlier levels', so no curve runs twice.
uint16_t TryEcm(const BigNumber& m, int first, int factorDigits, const FactorControl& control, BigNumber& factor) {
  uint64_t curve = 0;
  for (int level = 0; level < EcmLevelCount; ++level) {
    const EcmLevel& l = EcmSchedule[level];
    if (l.factorDigits > factorDigits) break;
    if (level >= first) {
      const uint16_t status = EcmFindFactor(m, l, control, factor, curve);
      if (status != FactorFailed) return status;
    }
    curve += l.curves;
  }
  return FactorFailed;
}

// A factor 1 < factor < m of a composite m that is no perfect power and has no prime below
// SmallPrimeBound, by the methods in their order: P-1, ECM to about a third of m's digits, the
// sieve in its range; above it ECM with rising bounds.
uint16_t Split(const BigNumber& m, const FactorControl& control, BigNumber& factor) {
  if (FitsU64(m)) {
    const uint64_t f = siqs::SplitComposite64(CellToU64(m));
    factor = U64ToCell(f);
    return f != 0 ? FactorComplete : FactorFailed;
  }
  const int digits = DecimalDigits(m);
  uint16_t status = TryPMinus1(m, digits, control, factor);
  if (status != FactorFailed) return status;
  status = TryEcm(m, 0, digits / 3, control, factor);
  if (status != FactorFailed) return status;
  int levelsDone = 0;
  while (levelsDone < EcmLevelCount && EcmSchedule[levelsDone].factorDigits <= digits / 3) ++levelsDone;
  if (digits >= SiqsLowestDigits && digits <= SiqsHighestDigits) {
    status = SiqsFindFactor(m, control, factor);
    if (status != FactorFailed) return status;
  }
  // Beyond the sieve (or where it gave up) only the curves are left, up to the schedule's end.
  return TryEcm(m, levelsDone, EcmSchedule[EcmLevelCount - 1].factorDigits, control, factor);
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
