#pragma once
// The factorisation of one chain term as text ("2^2 * 3 * 23") and as a list of prime powers,
// checked with our own arithmetic.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bignum/big_number.h"

struct PrimePower {
  BigNumber prime;
  uint16_t exponent;
};
using TermFactors = std::vector<PrimePower>;

// Reads "p^e * q * ..." (blanks around "*" and at the ends are allowed; an exponent of 1 may
// be left out). A prime given twice is one entry with the exponents added, in the place it
// first stood. False for any other text, a number of 2^B or more (BigNumberBits()), an exponent
// of 0 or above 65535, or more than B - 1 factors counted with their exponents (their product
// would be 2^B or more). The empty text gives no factors. Cost: linear in the text, at most
// B - 1 comparisons per factor.
bool ParseTermFactors(std::string_view text, TermFactors& factors);

// The text of ShowFactorisation for `factors`, in their order: "2^2 * 3 * 23".
std::string TermFactorsText(const TermFactors& factors);

enum class FactorsCheck {
  Complete,   // the prime powers multiply to the term and every prime passes the test
  Known,      // each is a prime power dividing the term, but their product is less than it: the
              // primes known so far, a composite part left out (the databases' unfinished form)
  Composite,  // each divides the term, but one is not a probable prime
  Wrong,      // one does not divide what the ones before it leave of the term (or is below 2),
              // or there are none
};
// Checks `factors` against `term` by dividing the term by each prime power in turn (so no
// product can overflow) and then testing each prime with IsProbablePrime; `bad`, when given,
// is set to the index of the factor that makes it Wrong or Composite. Cost: one division per
// unit of exponent, one probable-prime test per prime.
FactorsCheck CheckTermFactors(const BigNumber& term, const TermFactors& factors, size_t* bad = nullptr);

// The text of one prime power: "2^3", "23".
std::string PrimePowerText(const PrimePower& power);

// next := sigma(term) - term from a Complete factorisation (DivisorSum over the factor
// tables built from it). False when next would be 2^512 or more. Cost: one DivisorSum.
bool NextTermFrom(const BigNumber& term, const TermFactors& factors, BigNumber& next);
