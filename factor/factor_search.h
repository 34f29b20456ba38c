#pragma once
// The factor search for a cofactor without small prime factors: Pollard's rho in Brent's form.
#include <cstdint>

#include "bignum/big_number.h"
#include "factor/factor_control.h"

// Attempts with the shifts shift, shift + 1, ... up to control.settings.shiftBound (at least
// one attempt), each from control.settings.initialValue with a gcd per gcdPeriod steps; `shift`
// keeps the shift of the last attempt. Returns FactorComplete with a probable-prime factor
// 1 < factor < n (seedCount bases), FactorInterrupted when control.poll (called at every step;
// empty: never) reported Esc, FactorFailed when no attempt gave one. Precondition: n odd and
// composite. Cost: up to 2^17 steps per attempt.
uint16_t FindFactor(const BigNumber& n, uint16_t& shift, BigNumber& factor,
                    const FactorControl& control = {});

// A factor 1 < f < n (a probable prime) of a composite n below 2^64 by the same rho on one
// limb, with the shifts 1, 2, .. 64 in turn from the start value 2; 0 when none gives one.
// The shifts, start and gcd period are its own, not the search's settings. Cost: about
// n^(1/4) products, at most 2^16 per shift.
uint64_t SplitComposite64(uint64_t n);
