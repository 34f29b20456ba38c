#pragma once
// Pollard's rho in Brent's form for numbers of one to three limbs, bounded, on the calling
// thread: the first method for the small cofactors, where a factor below about 10^7 takes it a
// few thousand steps, fewer than the curves would need.
#include <cstdint>

#include "bignum/big_number.h"

// Up to about `steps` steps of v -> v^2 + 1 mod n from v = 2 (the differences of 64 steps
// multiplied into one product per gcd, the last batch replayed step by step when that gcd is
// n). True with 1 < factor < n (not necessarily prime) when a gcd found one. Precondition: n
// odd, 3 <= n < 2^192. Cost: two modular products a step.
bool SmallRhoFindFactor(const BigNumber& n, uint64_t steps, BigNumber& factor);
