#pragma once
// The factorisation of one chain term as text ("2^2 * 3 * 23") and as a list of prime powers,
// checked with our own arithmetic.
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
// first stood. False for any other text, a number of 2^512 or more, an exponent of 0 or
// above 65535, or more than 511 factors counted with their exponents (their product would be
// 2^512 or more). The empty text gives no factors. Cost: linear in the text, at most 511
// comparisons per factor.
bool ParseTermFactors(std::string_view text, TermFactors& factors);

// The text of ShowFactorisation for `factors`, in their order: "2^2 * 3 * 23".
std::string TermFactorsText(const TermFactors& factors);

enum class FactorsCheck {
  Complete,  // the prime powers multiply to the term and every prime passes the test
  Partial,   // they multiply to the term, but one of them is not a probable prime
  Wrong,     // they do not multiply to the term (or a factor is below 2)
};
// Checks `factors` against `term` by dividing the term by each prime power (so no product
// can overflow) and testing each prime with IsProbablePrime. Cost: one division per unit of
// exponent, one probable-prime test per prime.
FactorsCheck CheckTermFactors(const BigNumber& term, const TermFactors& factors);

// next := sigma(term) - term from a Complete factorisation (DivisorSum over the factor
// tables built from it). False when next would be 2^512 or more. Cost: one DivisorSum.
bool NextTermFrom(const BigNumber& term, const TermFactors& factors, BigNumber& next);
