#pragma once
// A chain as a list of terms, read from one of our chain files or from an elf listing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bignum/big_number.h"
#include "chain/term_factors.h"

struct ListedTerm {
  BigNumber value;
  std::string text;     // the decimal text of value
  TermFactors factors;  // empty when the term was left unfinished
  bool factored = false;
  std::string label;    // how the source names the line: its elf index, or "line N"
  uint64_t number = 0;  // the index the source gives the term (a chain file's counts from startCounting)
};
using ListedChain = std::vector<ListedTerm>;

// The lines of a text file: LF or CR LF ends; a last line without an end counts when it is
// not empty. The views point into `bytes`.
std::vector<std::string_view> TextLines(std::string_view bytes);

// True when `text` is one or more decimal digits and nothing else.
bool IsDigitText(std::string_view text);

// True when the chain ends at its last term: that term is fully factored and its next term
// is 1 (a prime), itself (a perfect number) or an earlier term (a closed ring). Factors are
// taken as given. Cost: one DivisorSum and a scan of the chain.
bool ChainIsClosed(const ListedChain& chain);
