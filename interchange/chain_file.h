#pragma once
// Our chain files (the a command's format) read into a ListedChain and written from one.
#include <cstdint>
#include <string>
#include <string_view>

#include "interchange/listed_chain.h"

// Reads one of our chain files: term lines "IIII. TERM = FACTORS" or "IIII. TERM = " and
// empty lines. The runs of a continued file give each term once (a run that begins with the
// term the one before ended on replaces it). False, with `reason`, for anything else, a
// file without a term, or an unfinished term that is not continued. Factors are read, not
// checked. Cost: linear in the file.
bool ReadChainFile(std::string_view bytes, ListedChain& chain, std::string& reason);

// Our chain file of `chain` with the indices startCounting, startCounting + 1, ... (the low
// 16 bits, right-aligned in 4 characters), CR LF line ends, the last line unfinished when its
// term is not factored, and an empty line after it when `finished`.
std::string ChainFileText(const ListedChain& chain, int32_t startCounting, bool finished);

// The name of the a command's chain file for the chain's start number: its first eight digits.
std::string ChainFileName(const ListedChain& chain);
