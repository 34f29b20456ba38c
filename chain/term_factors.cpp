// Factorisation texts of chain terms and their check with our own arithmetic.
#include "chain/term_factors.h"

#include <charconv>

#include "bignum/decimal.h"
#include "console/parameters.h"
#include "factor/factorise.h"

namespace {

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Splits at the first caret, so 2^3^2 leaves 3^2 as the exponent and is refused for not being all
// digits.
bool ParsePrimePower(std::string_view piece, BigNumber& prime, uint32_t& exponent) {
  const size_t caret = piece.find('^');
  const std::string_view base = piece.substr(0, caret);
  if (!AllDigits(base) || !DecimalToBig(base, prime)) return false;
  exponent = 1;
  if (caret == std::string_view::npos) return true;
  const std::string_view power = piece.substr(caret + 1);
  // Five digits give at most 99999, which fits the 32-bit exponent, so the conversion cannot
  // overflow before the range test.
  if (!AllDigits(power) || power.size() > 5) return false;
  std::from_chars(power.data(), power.data() + power.size(), exponent);
  return exponent >= 1 && exponent <= 65535;
}

// Factors of at least 2 whose exponents add up to more than B - 1 multiply to 2^B or more.
uint32_t MostFactorsBelowTheLimit() { return static_cast<uint32_t>(BigNumberBits() - 1); }

}  // namespace

// When it returns false, factors may still hold the pieces read before the bad one.
bool ParseTermFactors(std::string_view text, TermFactors& factors) {
  factors.clear();
  text = TrimBlanks(text);
  if (text.empty()) return true;
  // The count of factors is bounded, so a line of thousands of them is refused at once.
  uint32_t factorCount = 0;
  for (;;) {
    const size_t star = text.find('*');
    const std::string_view piece = TrimBlanks(text.substr(0, star));
    BigNumber prime;
    uint32_t exponent = 0;
    if (!ParsePrimePower(piece, prime, exponent)) return false;
    factorCount += exponent;
    if (factorCount > MostFactorsBelowTheLimit()) return false;
    bool merged = false;
    // Keeps the primes distinct, as the divisor sum needs: 2 * 3 * 2 becomes 2^2 * 3.
    for (PrimePower& known : factors) {
      if (CompareBig(known.prime, prime) != BigEqual) continue;
      // The sum is tested in 32 bits, before the cast to 16 bits could cut it.
      if (known.exponent + exponent > 65535) return false;
      known.exponent = static_cast<uint16_t>(known.exponent + exponent);
      merged = true;
      break;
    }
    if (!merged) factors.push_back({prime, static_cast<uint16_t>(exponent)});
    if (star == std::string_view::npos) return true;
    // After a trailing star the rest is empty, and the next round refuses the empty piece.
    text = text.substr(star + 1);
  }
}

std::string PrimePowerText(const PrimePower& power) {
  std::string text = BigToDecimal(power.prime);
  if (power.exponent > 1) text.append("^").append(std::to_string(power.exponent));
  return text;
}

std::string TermFactorsText(const TermFactors& factors) {
  std::string text;
  for (size_t i = 0; i < factors.size(); ++i) {
    if (i > 0) text += " * ";
    text += PrimePowerText(factors[i]);
  }
  return text;
}

// Divides 276 by 2^2 * 3 * 23 as 276, 138, 69, 23, 1 and finds it Complete; with 2^2 * 3 alone, 23
// is left and the result is Known.
FactorsCheck CheckTermFactors(const BigNumber& term, const TermFactors& factors, size_t* bad) {
  static const BigNumber one = SmallBig(1);
  static const BigNumber two = SmallBig(2);
  size_t unused = 0;
  // Both loops count through this reference, so an early return leaves the failing index in the
  // caller's variable.
  size_t& at = bad ? *bad : unused;
  at = 0;
  if (factors.empty()) return FactorsCheck::Wrong;
  BigNumber rest = term;
  for (at = 0; at < factors.size(); ++at) {
    const PrimePower& power = factors[at];
    // Refuses 0, which cannot be a divisor, and 1, which would divide anything and leave the rest
    // unchanged.
    if (CompareBig(power.prime, two) == BigSmaller) return FactorsCheck::Wrong;
    for (uint32_t e = 0; e < power.exponent; ++e) {
      BigNumber quotient;
      BigNumber remainder;
      DivModBig(rest, power.prime, quotient, remainder);
      if (remainder.length != 2 || remainder.word[0] != 0) return FactorsCheck::Wrong;
      rest = quotient;
    }
  }
  // Primes are tested after every division has succeeded, so Wrong takes precedence over Composite
  // and no test is spent on factors that do not divide.
  for (at = 0; at < factors.size(); ++at) {
    if (!IsProbablePrime(factors[at].prime, parameters.seedCount)) return FactorsCheck::Composite;
  }
  // The loop ended with the index one past the last factor.
  at = 0;
  return CompareBig(rest, one) == BigEqual ? FactorsCheck::Complete : FactorsCheck::Known;
}

// The factors must be Complete with distinct primes; neither is checked here, and a partial list
// would give a wrong sum.
bool NextTermFrom(const BigNumber& term, const TermFactors& factors, BigNumber& next) {
  // Distinct primes that multiply to a number below 2^B always fit the tables.
  if (factors.size() > static_cast<size_t>(FactorCapacity)) return false;
  FactorTable table;
  ExponentTable exponents;
  // Entry 0 holds the count and the factors start at 1: for 276 the exponents are 3, 2, 1, 1,
  // sigma is 7 * 4 * 24 = 672 and next is 396.
  exponents.entry[0] = static_cast<uint16_t>(factors.size());
  for (size_t i = 0; i < factors.size(); ++i) {
    table.cell[i + 1] = factors[i].prime;
    exponents.entry[i + 1] = factors[i].exponent;
  }
  BigNumber sigma;
  return DivisorSum(term, sigma, next, table, exponents);
}
