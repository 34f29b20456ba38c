#pragma once
// The elliptic curve method (Lenstra; Montgomery's curves and stage two; the schedule after
// Zimmermann and Dodson): curves with Suyama's parametrisation, stage one by the ladder to B1,
// stage two to B2 by baby and giant steps, curves run side by side on the control's threads.
#include <cstdint>

#include "bignum/big_number.h"
#include "factor/factor_control.h"

// One level of the schedule: the bounds and how many curves to run.
struct EcmLevel {
  uint64_t b1;
  uint64_t b2;
  uint32_t curves;
  int factorDigits;  // the factor size the level is tuned for
};

constexpr int EcmLevelCount = 6;
// The schedule, factors of 15, 20, .. 40 digits: after the expected number of curves of a
// level, a factor of its size is missed with probability about 1/e.
extern const EcmLevel EcmSchedule[EcmLevelCount];

// The sigma of curve `curve` (fixed seed): the same curve on every run and every thread.
uint64_t EcmSigma(uint64_t curve);

// Runs curves firstCurve .. firstCurve + level.curves - 1 of n on control.threads threads until
// one finds a factor. FactorComplete with 1 < factor < n (not necessarily prime), the one of the
// lowest curve index that found one, so the result never depends on the thread count;
// FactorInterrupted when control.poll answered true (the workers stop within about 0.1 s);
// FactorFailed when no curve found one. Precondition: n odd, 3 <= n, not divisible by 2 or 3.
// control.progress hears ("ECM", digits, curves done, curves planned) about four times a
// second. Cost: per curve about 13 b1 + 0.75 b2 / ln(b2) modular products.
uint16_t EcmFindFactor(const BigNumber& n, const EcmLevel& level, const FactorControl& control,
                       BigNumber& factor, uint64_t firstCurve = 0);
