#pragma once
// Factorise for a number some of whose primes are known already (a chain file's or a
// database's listing): only the cofactor they leave is factored.
#include <cstdint>
#include <vector>

#include "bignum/big_number.h"
#include "factor/factorise.h"

// Fills the tables with the factorisation of n (>= 2) given `known`, primes of n, each passing
// IsProbablePrime (order and repeats free; one that does not divide n is passed over): each is
// divided out as often as it goes, only the cofactor left is factored (Factorise with
// `control`), and the tables hold every prime in ascending order. The status is Factorise's of
// the cofactor (FactorComplete when nothing is left); FactorInterrupted and FactorFailed leave
// the known primes and those found so far. Cost: one division per unit of exponent of the
// known primes, then one Factorise of the cofactor.
uint16_t FactoriseWithKnownPrimes(const BigNumber& n, const std::vector<BigNumber>& known,
                                  FactorTable& factors, ExponentTable& exponents,
                                  const FactorControl& control = {});
