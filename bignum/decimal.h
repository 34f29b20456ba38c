#pragma once
// Decimal text to and from BigNumber.
#include <string>
#include <string_view>

#include "bignum/big_number.h"

// The digits of n, most significant first; "0" for zero.
std::string BigToDecimal(const BigNumber& n);
// n := the value of the digit text (leading zeros skipped; "" and a text starting below '0'
// give zero). False, with n unchanged, when the value is 2^B or more (BigNumberBits()).
bool DecimalToBig(std::string_view text, BigNumber& n);
