#pragma once
// The chain engine shared by the a and r commands: the block of recent terms, one chain step,
// the ring test and the factorisation display.
#include <cstdint>
#include <string>

#include "bignum/big_number.h"
#include "chain/term_factors.h"
#include "factor/factorise.h"
#include "platform/files.h"

constexpr int ChainCells = 101;
constexpr int ChainBlock = 100;  // terms per block; the ring test runs when a block is full

// The block of recent terms of one chain being followed, owned by whoever follows it.
struct Chain {
  BigNumber cells[ChainCells];
  uint16_t chainCount = 0;
};

// A complete factorisation whose next term would be 2^B or more (next is left unchanged).
constexpr uint16_t StepTooLarge = 3;

// Factors `term` (>= 1) into `factorisation` and, when complete, next := sigma(term) - term.
// Returns the factor status, or StepTooLarge; next changes only on FactorComplete.
// `next` must not be `term`. Cost: one Factorise.
uint16_t ChainStep(const BigNumber& term, BigNumber& next, Factorisation& factorisation,
                   const FactorControl& control = {});

// ChainStep for a term whose factors a chain file lists, already checked by CheckTermFactors:
// all of them (`complete`) are taken as they stand, in their order, and nothing is factored;
// the primes known so far leave only the cofactor they do not cover to factor, and the tables
// then hold every prime ascending (FactoriseWithKnownPrimes). Returns as ChainStep.
uint16_t ChainStepFromListed(const BigNumber& term, const TermFactors& listed, bool complete, BigNumber& next,
                             Factorisation& factorisation, const FactorControl& control = {});

// The factoring of the record run's terms, from runSettings: the effort past rho, the terms
// below --resolve-below with every method; no poll.
FactorControl RecordRunFactorControl();

// The ring test over the current block of `chain`: true with x the smallest ring member;
// false with x the probe term (cell chainCount - 1), or unchanged when chainCount is 0.
// Cost: at most ~200 comparisons.
bool FindRing(const Chain& chain, BigNumber& x);

// Prints a complete factorisation as "p^e * q" on the screen and, when `chainFile` is given,
// into it, then ends the line (chain file first).
void ShowFactorisation(const Factorisation& factorisation, TextOutput* chainFile);

// Reads digits and Enter (other keys refused with the bell), echoed; at most `capacity` digits
// are kept; leading zeros are removed (all zeros give the empty text).
std::string ReadDigitString(size_t capacity);

// The value of n when it fits a signed 32-bit number (n < 2^31); false otherwise. Cost: O(1).
bool BigToInt32(const BigNumber& n, int32_t& value);

// The bytes of n's cell, a key that is equal exactly for equal numbers (cells are normalised).
inline std::string TermKey(const BigNumber& n) {
  if (n.high.Empty()) return std::string(reinterpret_cast<const char*>(n.word), n.length);
  std::string key(reinterpret_cast<const char*>(n.word), sizeof n.word);
  key.append(reinterpret_cast<const char*>(n.high.Limbs()), n.length - sizeof n.word);
  return key;
}

// True when n has a record in a file of upper bound `bound` (n <= bound).
inline bool TermInFile(const BigNumber& n, int32_t bound) {
  int32_t value = 0;
  return BigToInt32(n, value) && value <= bound;
}
