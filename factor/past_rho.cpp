// FactorPastRho: a list of composite parts, each divided by the primes known, tested, checked
// for a perfect power and split by the first method that finds a factor.
#include "factor/past_rho.h"

#include <algorithm>
#include <string>

#include "bignum/decimal.h"
#include "bignum/limbs.h"
#include "factor/ecm/ecm.h"
#include "factor/ecm/pminus1.h"
#include "factor/factor_search.h"
#include "factor/factor_status.h"
#include "factor/fermat.h"
#include "factor/nfs/nfs_job.h"
#include "factor/perfect_power.h"
#include "factor/probable_prime.h"
#include "factor/siqs/siqs.h"
#include "factor/small_split.h"

namespace {

// The quadratic sieve's range in decimal digits; below it ECM alone is quick, above it the
// sieve would run for days.
constexpr int SiqsLowestDigits = 20;
constexpr int SiqsHighestDigits = 100;
// Cofactors below this many digits are split on the calling thread alone.
constexpr int SmallJobDigits = 45;
// Values of a Fermat's method tries before anything else: two factors closer than about
// 30 n^(1/4) cost it microseconds, where the other methods would take as long as on any split.
constexpr uint32_t FermatSteps = 128;
// Primes below this bound are divided out first: the sieve and the curves want none of them.
constexpr uint32_t SmallPrimeBound = 1u << 16;

bool IsOne(const BigNumber& n) { return n.length == 2 && n.word[0] == 1; }

int DecimalDigits(const BigNumber& n) { return static_cast<int>(BigToDecimal(n).size()); }

// n mod p for p < 2^32.
uint32_t Remainder(const BigNumber& n, uint32_t p) {
  limbs::u64 value[limbs::MaxCellLimbs];
  const int count = limbs::LoadAll(n, value);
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

// The work before the quadratic sieve, by the cofactor's digits: P-1's first bound (the second
// is 50 times it; 0 for none) and the ECM curves of each schedule level (15, 20, .. 40-digit
// factors). A curve pays while its chance of a factor times the sieve's time it saves exceeds
// its own time. Measured on random numbers (the whole path, both plans at once on two cores):
// the 20-digit curves pay from 55 digits, where the same model on factors above rho's reach
// said they would not (random numbers keep more factors of 11 to 20 digits than it assumed);
// dropping the 25-digit curves at 70 digits cost nothing there and saved 3.6 s on each
// semiprime, so the deepest level of each row is what that rule allows at today's sieve
// speed (C70 8 s, C75 20 s, C90 10 min on one core): the 25-digit curves' first few from 75
// digits, all from 85, the 30-digit ones' first few from 90. At 40 to 44 digits P-1 costs
// about half the sieve's time and finds too few factors to pay (bench/pretest_tune).
using SizeRow = PretestRow;
static_assert(PretestLevels == EcmLevelCount);
constexpr SizeRow sizeRows[] = {
    {0, 20000, {0, 0, 0, 0, 0, 0}},        {40, 0, {5, 0, 0, 0, 0, 0}},
    {45, 50000, {10, 0, 0, 0, 0, 0}},      {50, 100000, {30, 0, 0, 0, 0, 0}},
    {55, 100000, {30, 20, 0, 0, 0, 0}},    {60, 100000, {30, 45, 0, 0, 0, 0}},
    {65, 100000, {30, 90, 0, 0, 0, 0}},    {70, 100000, {30, 90, 0, 0, 0, 0}},
    {75, 100000, {30, 90, 30, 0, 0, 0}},   {85, 100000, {30, 90, 260, 0, 0, 0}},
    {90, 100000, {30, 90, 260, 60, 0, 0}},
};

const SizeRow& RowFor(int digits, const FactorControl& control) {
  const bool own = control.pretests.empty();
  const SizeRow* first = own ? std::begin(sizeRows) : control.pretests.data();
  const SizeRow* last = own ? std::end(sizeRows) : first + control.pretests.size();
  const SizeRow* row = first;
  for (const SizeRow* r = first; r != last; ++r) {
    if (r->digits <= digits) row = r;
  }
  return *row;
}

// The pretest before the number field sieve, by the cofactor's digits: P-1 (B2 = 50 B1), then
// the curves of each level in full. A level pays while the time of its curves stays below the
// sieve's time saved, the chance of a factor of its size (about 1 - a/b for factors of a to b
// digits when none below a is left) times the sieve's time: measured at 100 digits, the t30
// curves cost about a ninth of the sieve's time and the t35 curves about its whole, so t30
// pays from there and t35 from 120 digits, where the sieve takes about sixteen times as long.
// Below the first row (a smaller --nfs-digits) the quadratic sieve's own pretest serves.
constexpr SizeRow nfsPretestRows[] = {
    {95, 1000000, {30, 90, 260, 560, 0, 0}},
    {120, 1000000, {30, 90, 260, 560, 1200, 0}},
};

const SizeRow& NfsPretestFor(int digits, const FactorControl& control) {
  const SizeRow* row = &RowFor(digits, control);
  for (const SizeRow& r : nfsPretestRows) {
    if (r.digits <= digits) row = &r;
  }
  return *row;
}

bool NfsTakes(const FactorControl& control, int digits) {
  return control.nfs != nullptr && !control.nfs->program.empty() && control.nfs->digits > 0 &&
         digits >= control.nfs->digits;
}

// Curves of different levels never share a sigma: level i takes the indices from i * 2^32.
uint64_t FirstCurve(int level, uint32_t done) { return (static_cast<uint64_t>(level) << 32) + done; }

// Runs `curves` more curves of schedule level `level`, counting them in done[level].
uint16_t RunCurves(const BigNumber& m, int level, uint32_t curves, uint32_t done[],
                   const FactorControl& control, BigNumber& factor) {
  if (curves == 0) return FactorFailed;
  EcmLevel run = EcmSchedule[level];
  run.curves = curves;
  const uint16_t status = EcmFindFactor(m, run, control, factor, FirstCurve(level, done[level]));
  done[level] += curves;
  return status;
}

// The pretest and then the number field sieve, for a cofactor of its size: a factor from the
// pretest, or every prime of m from the sieve (added to `primes`; `factor` one of them).
uint16_t SplitByNfs(const BigNumber& m, int digits, const FactorControl& control, BigNumber& factor,
                    std::vector<BigNumber>& primes) {
  const SizeRow& row = NfsPretestFor(digits, control);
  uint16_t status = PMinus1FindFactor(m, row.pMinus1Bound, 50 * row.pMinus1Bound, control, factor);
  if (status != FactorFailed) return status;
  uint32_t done[EcmLevelCount] = {};
  for (int level = 0; level < EcmLevelCount; ++level) {
    status = RunCurves(m, level, row.curves[level], done, control, factor);
    if (status != FactorFailed) return status;
  }
  std::vector<BigNumber> factors;
  status = NfsFactor(m, control, factors);
  if (status != FactorComplete) return status;
  for (const BigNumber& p : factors) {
    const bool known = std::any_of(primes.begin(), primes.end(),
                                   [&p](const BigNumber& q) { return CompareBig(p, q) == BigEqual; });
    if (!known) primes.push_back(p);
  }
  factor = factors.front();
  return FactorComplete;
}

// A factor 1 < factor < m of a composite m that is no perfect power and has no prime below
// SmallPrimeBound, by the methods in their order: Fermat's for factors close together, P-1, ECM to about a
// third of m's digits, the sieve in its range; above it ECM with rising bounds. From the number field
// sieve's size on, when there is one, its pretest and then it (which adds every prime of m to `primes`).
uint16_t Split(const BigNumber& m, const FactorControl& given, BigNumber& factor,
               std::vector<BigNumber>& primes) {
  if (!NfsTakes(given, SmallSplitDigits)) {
    const int small = DecimalDigits(m);
    if (small <= SmallSplitDigits) return SmallSplit(m, small, given, factor);
  }
  if (FitsU64(m)) {
    const uint64_t f = SplitComposite64(CellToU64(m));
    factor = U64ToCell(f);
    if (f != 0) return FactorComplete;
  }
  if (FermatFindFactor(m, FermatSteps, factor)) return FactorComplete;
  const int digits = DecimalDigits(m);
  // Below SmallJobDigits a split takes milliseconds, less than starting the workers costs.
  FactorControl control = given;
  if (digits < SmallJobDigits) control.threads = 1;
  if (NfsTakes(control, digits)) return SplitByNfs(m, digits, control, factor, primes);
  const SizeRow& row = RowFor(digits, control);
  uint16_t status = row.pMinus1Bound == 0
                        ? FactorFailed
                        : PMinus1FindFactor(m, row.pMinus1Bound, 50 * row.pMinus1Bound, control, factor);
  if (status != FactorFailed) return status;
  uint32_t done[EcmLevelCount] = {};
  const bool sieve = digits >= SiqsLowestDigits && digits <= SiqsHighestDigits;
  if (sieve) {
    for (int level = 0; level < EcmLevelCount; ++level) {
      status = RunCurves(m, level, row.curves[level], done, control, factor);
      if (status != FactorFailed) return status;
    }
    status = SiqsFindFactor(m, control, factor);
    if (status != FactorFailed) return status;
  }
  // Past the sieve's range, or where it gave up: every level's curves in full, up to the level
  // of factors of half the digits (the smallest prime has no more) or the schedule's last.
  for (int level = 0; level < EcmLevelCount; ++level) {
    const EcmLevel& full = EcmSchedule[level];
    if (done[level] < full.curves) {
      status = RunCurves(m, level, full.curves - done[level], done, control, factor);
      if (status != FactorFailed) return status;
    }
    if (2 * full.factorDigits >= digits) break;
  }
  return FactorFailed;
}

}  // namespace

std::vector<PretestRow> PretestTable() { return {std::begin(sizeRows), std::end(sizeRows)}; }

uint16_t FactorPastRho(const BigNumber& n, const FactorControl& control, std::vector<BigNumber>& primes) {
  std::vector<BigNumber> parts{n};
  // Below SmallSplitDigits rho finds these primes in a few hundred steps.
  if (DecimalDigits(n) > SmallSplitDigits) DivideSmallPrimes(parts.front(), primes);
  while (!parts.empty()) {
    BigNumber m = parts.back();
    parts.pop_back();
    for (const BigNumber& p : primes) DivideOut(m, p);
    if (IsOne(m)) continue;
    if (IsProbablePrime(m, control.settings.seedCount)) {
      primes.push_back(m);
      continue;
    }
    if (control.poll && control.poll()) return FactorInterrupted;
    BigNumber root;
    if (PerfectPower(m, root, 7920) > 1) {
      parts.push_back(root);
      continue;
    }
    BigNumber factor;
    const uint16_t status = Split(m, control, factor, primes);
    if (status != FactorComplete) return status;
    BigNumber quotient;
    BigNumber remainder;
    DivModBig(m, factor, quotient, remainder);
    parts.push_back(quotient);
    parts.push_back(factor);
  }
  return FactorComplete;
}
