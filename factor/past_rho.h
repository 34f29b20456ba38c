#pragma once
// The methods past rho in their order: a perfect-power test, P-1, ECM to about a third of the
// cofactor's digits, the quadratic sieve in its range, then ECM with rising bounds.
#include <cstdint>
#include <vector>

#include "bignum/big_number.h"
#include "factor/factor_control.h"

// Appends to `primes` the distinct primes of n (each proved by the probable-prime test), in the
// order found, and returns FactorComplete when n is a product of powers of them. Every split is
// split again through the same order. FactorInterrupted (control.poll) and FactorFailed (every
// method gave up on some part) leave the primes found so far. Precondition: n odd, composite,
// without prime factors below 7920. The primes are the same for every control.threads.
// Cost: milliseconds at 30 digits to hours at 100.
uint16_t FactorPastRho(const BigNumber& n, const FactorControl& control, std::vector<BigNumber>& primes);

// The program's own table of the work before the quadratic sieve, ascending by digits.
std::vector<PretestRow> PretestTable();
