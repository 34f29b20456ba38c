#pragma once
// Factorising a chain term: the face of the folder, with what its callers use beside it (the
// tables, the status codes, trial division, the probable-prime test and the divisor sum).
#include <cstdint>

#include "bignum/big_number.h"
#include "factor/divisor_sum.h"
#include "factor/factor_control.h"
#include "factor/factor_status.h"
#include "factor/factor_tables.h"
#include "factor/prime_table.h"
#include "factor/probable_prime.h"
#include "factor/trial_division.h"

// Fills the tables with the factorisation of n (>= 1, unchanged); returns the factor status:
// FactorInterrupted (control.poll reported Esc) and FactorFailed (the search gave up) leave
// the tables with the factors found so far. Uses no state but its arguments and the
// parameters, so factorisations may run side by side on several threads.
uint16_t Factorise(const BigNumber& n, FactorTable& factors, ExponentTable& exponents,
                   const FactorControl& control = {});
