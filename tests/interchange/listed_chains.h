#pragma once
// Listed chains built from small numbers, factored by plain trial division.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interchange/listed_chain.h"
#include "tests/support/small_aliquot.h"

// The terms as a ListedChain, each factored except the last when `lastUnfinished`.
inline ListedChain Listed(const std::vector<uint64_t>& terms, bool lastUnfinished = false) {
  ListedChain chain;
  for (size_t i = 0; i < terms.size(); ++i) {
    ListedTerm term;
    term.value = SmallBig(terms[i]);
    term.text = std::to_string(terms[i]);
    term.label = std::to_string(i);
    if (!(lastUnfinished && i + 1 == terms.size())) {
      EXPECT_TRUE(ParseTermFactors(small_aliquot::FactorText(terms[i]), term.factors));
      term.factored = true;
    }
    chain.push_back(term);
  }
  return chain;
}

// The term texts of a chain with the factors each lists, for comparisons.
inline std::vector<std::string> Texts(const ListedChain& chain) {
  std::vector<std::string> texts;
  for (const ListedTerm& term : chain) {
    // "N =" unfinished, "N = F" factored, "N = F ..." the known primes of N.
    const std::string known = term.factors.empty() ? "" : " " + TermFactorsText(term.factors);
    texts.push_back(term.text + " =" + known + (term.factored || term.factors.empty() ? "" : " ..."));
  }
  return texts;
}
