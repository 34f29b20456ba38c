#pragma once
// Perfect powers: n = r^k over BigNumber, with exact integer k-th roots.
#include <cstdint>

#include "bignum/big_number.h"

// root := floor(n^(1/k)) for k >= 1; true when root^k = n exactly. n and root may be the same
// cell. Cost: about (bits of n) / k steps of one power by squaring, each at most 8 x 8 limbs.
bool IntegerRoot(const BigNumber& n, unsigned k, BigNumber& root);
// The largest e with n = root^e for a whole root (e = 1, root = n when n is no perfect power);
// n >= 2. n and root may be the same cell. When n has no prime factor below noPrimeBelow, only
// the exponents a root of that size allows are tried. Cost: per prime k up to log2 n (or
// log n / log noPrimeBelow) a screen of six residues, and an IntegerRoot for the few k it
// passes.
unsigned PerfectPower(const BigNumber& n, BigNumber& root, uint64_t noPrimeBelow = 2);
