#pragma once
// Where a listed chain ends, found by one chain step of our own from its last term.
#include <cstddef>
#include <string>

#include "bignum/big_number.h"
#include "interchange/listed_chain.h"

enum class ChainEndKind {
  Prime,       // the last term is prime: its next term is 1
  Perfect,     // the last term is its own next term
  Ring,        // the next term is an earlier term: the chain has closed into a ring
  TooLarge,    // the next term would be 2^B or more (BigNumberBits())
  Open,        // the next term is new: the chain goes on
  Unfinished,  // the last term could not be factored
};

struct ChainEnd {
  ChainEndKind kind = ChainEndKind::Unfinished;
  BigNumber next{};       // Open: the next term
  BigNumber smallest{};   // Ring: its smallest member
  size_t ringLength = 0;  // Ring: its number of terms
};

// One chain step from the last term of a non-empty chain: its listed factorisation when
// that checks Complete, otherwise our own factoring with `threads` (cofactors past rho up to
// 40 digits) of what the primes it lists (when they check) leave. Cost: one factor check, one
// Factorise, and a scan of the chain.
ChainEnd FindChainEnd(const ListedChain& chain, unsigned threads = 1);

// How the chain ends, for a title: "ends in the prime 59", "ends in a ring of 2 terms,
// smallest 220", ...; `last` is the text of the last term. Long numbers are shortened.
std::string ChainEndText(const ChainEnd& end, const std::string& last);

// A decimal text as it is when it has at most 24 digits, otherwise its first 12 digits,
// "..." and its number of digits: "123456789012...(87 digits)".
std::string ShortNumber(const std::string& digits);
