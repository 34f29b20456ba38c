#pragma once
// The elf layout the public factor databases serve: "0 .   276 = 2^2 * 3 * 23", one term a line.
#include <string>
#include <string_view>

#include "interchange/listed_chain.h"

// The elf listing of `chain` as the databases write it: indices from 0, each term's primes
// ascending, CR LF line ends; an unfinished term ends with " = ", a term whose composite part
// is left out lists its known primes.
std::string ElfText(const ListedChain& chain);

// Reads an elf listing. A term line holds a "."; after it and its blanks comes the term (the
// word up to the next blank, all digits), then blanks, "=" and the factors. Other lines are
// passed over. Each factorisation must multiply to its term; every term but the last must
// be fully factored, and each term after a fully factored one must be sigma - n of it (a 1
// after a prime is that prime's end and is left out; any term after it is refused). False,
// with `reason` naming the first bad line by its index, otherwise; also for a listing
// without a term. Cost: one factor check and one DivisorSum per term.
bool ReadElfListing(std::string_view bytes, ListedChain& chain, std::string& reason);
