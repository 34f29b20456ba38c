#pragma once
// aliquest --factor N...: the factorisations of numbers, one line each, for users and scripts.
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "bignum/big_number.h"
#include "factor/factorise.h"

// n := the value of `text` when it is a decimal number from 2 to 2^512 - 1 (digits only).
bool ParseFactorOperand(std::string_view text, BigNumber& n);

// "N = p^e * q ..." for n and the tables Factorise left for it: the primes ascending in the
// chain file's notation, then whatever is left composite in parentheses, so that the parts
// always multiply back to n. `complete` tells whether every part is a probable prime.
// Cost: a division and a probable-prime test per table entry.
std::string FactorisationLine(const BigNumber& n, const FactorTable& factors, const ExponentTable& exponents,
                              bool& complete);

// The --factor job over the line's operands ("-": the lines of standard input). Returns 0,
// 1 when a number is left with a composite part, ExitUsage for a bad operand (before any is
// factored), ExitDataError for a line of standard input that is not such a number.
int FactorNumbersAction(const CommandLine& line);
