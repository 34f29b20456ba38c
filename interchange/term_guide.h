#pragma once
// The driver or guide a chain term shows: its power of 2 with the odd primes of 2^(k+1) - 1
// that divide it.
#include <cstdint>
#include <string>

#include "interchange/listed_chain.h"

struct TermGuide {
  bool known = false;  // false for an unfinished term: only its power of 2 is known
  uint16_t powerOfTwo = 0;
  std::string label;    // "2^3·3·5", "2^3·3", "2^2", "odd"; empty when not known
  bool driver = false;  // 2^k·m divides sigma(2^k·m) and each prime of m divides once
};

// The guide of `term` (value >= 2) from its listed factors: k the exponent of 2, m the
// product of the odd primes q of the term with q | 2^(k+1) - 1, in ascending order. A driver
// (2^1·3, 2^2·7, 2^3·3·5, 2^5·3·7, 2^9·3·11·31, ...) keeps 2^k·m in the next term as long as
// the rest of the term is prime to it. Cost: one modular power per prime of the term.
TermGuide GuideOf(const ListedTerm& term);
