#pragma once
// Fermat's method for a composite whose two factors lie close together: n = a^2 - b^2 =
// (a - b)(a + b) for a from ceil(sqrt(n)) on.
#include <cstdint>

#include "bignum/big_number.h"

// A factor 1 < factor < n of an odd n from the first `steps` values of a; false when none of
// them gives a square a^2 - n (or n is even). The first value already splits n = p q when
// |p - q| < 2 n^(1/4), each further one reaches a little further (k steps: about
// sqrt(8 k) n^(1/4)). Cost: one square root of n, then per step a few remainders by word-sized
// moduli; a square root of a^2 - n only where those say it may be a square.
bool FermatFindFactor(const BigNumber& n, uint32_t steps, BigNumber& factor);
