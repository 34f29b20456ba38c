#pragma once
// The strong Lucas probable-prime test with Selfridge's parameters, the second half of the
// Baillie-PSW test.
#include "bignum/big_number.h"

// For odd n >= 3: D the first of 5, -7, 9, -11, ... with Jacobi (D/n) = -1, P = 1,
// Q = (1 - D) / 4, n + 1 = d 2^s with d odd; true when U_d = 0 or V_(d 2^r) = 0 mod n for some
// 0 <= r < s. Every prime passes; squares (for which no such D exists) and numbers with a
// factor in common with D are composite. Cost: about 3.5 modular products per bit of n.
bool IsStrongLucasProbablePrime(const BigNumber& n);
