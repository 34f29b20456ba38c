#pragma once
// The split of a composite cofactor of at most SmallSplitDigits digits: a plan by size that
// does little before the method that pays. Rho for the factors below about 10^7, curves on the
// calling thread sized for the factors these cofactors have (mostly 5 to 15 digits), and the
// quadratic sieve for what stays, then curves with rising bounds where the sieve does not
// reach. Every step is deterministic, so the factor found depends on the number alone.
#include <cstdint>
#include <vector>

#include "bignum/big_number.h"
#include "factor/factor_control.h"
#include "factor/small_ecm.h"

// The largest cofactors taken here: three limbs hold 57 digits, but from about 45 the work
// before the sieve is a pool's (factor/ecm) and the sieve's own size table's.
constexpr int SmallSplitDigits = 45;

constexpr int SmallPlanLevels = 4;
struct SmallPlan {
  int digits;                          // the plan applies from this many digits up
  uint32_t rhoSteps;                   // rho's steps first (0: none)
  SmallEcmLevel ecm[SmallPlanLevels];  // then these curves (curves 0: none)
  bool sieve;                          // then the quadratic sieve
};

// The program's plans, ascending by digits.
std::vector<SmallPlan> SmallPlanTable();

// A factor 1 < factor < m (not necessarily prime) of a composite m of at most SmallSplitDigits
// digits (`digits` of them) that is no perfect power and has no prime factor below 7920: by the
// plan for its size (control.smallPlans when given, else the program's), then curves with
// rising bounds. FactorInterrupted when control.poll answers true (asked between curves and
// before the sieve's polynomials), FactorFailed when every curve gave up. One thread.
uint16_t SmallSplit(const BigNumber& m, int digits, const FactorControl& control, BigNumber& factor);
