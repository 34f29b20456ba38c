#pragma once
// Our chain files (the a command's format) read into a ListedChain and written from one.
#include <cstdint>
#include <string>
#include <string_view>

#include "interchange/listed_chain.h"

// Reads one of our chain files: term lines "IIII. TERM = FACTORS" or "IIII. TERM = " and
// empty lines. Every listed factor must be a probable prime dividing its term; a line whose
// primes multiply to less than the term (a composite part left out) is unfinished. The runs of
// a continued file give each term once (a run that begins with the term the one before ended
// on replaces it, unless it knows less of it). False, with `reason` naming the first bad line,
// for anything else, a file without a term, or an unfinished term that is not continued.
// Cost: linear in the file, one probable-prime test per listed prime.
bool ReadChainFile(std::string_view bytes, ListedChain& chain, std::string& reason);

// Our chain file of `chain` with the indices startCounting, startCounting + 1, ... (the low
// 16 bits, right-aligned in 4 characters), CR LF line ends, each term with the factors it lists
// (none for an unfinished term, the known primes for one with a composite part left out), and
// an empty line after the last when `finished`.
std::string ChainFileText(const ListedChain& chain, int32_t startCounting, bool finished);

// The name of the a command's chain file for the chain's start number: its first eight digits.
std::string ChainFileName(const ListedChain& chain);
