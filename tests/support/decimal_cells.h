#pragma once
// Cells from decimal literals, for tests that take the decimal conversion as given (its own
// tests check it against the word-by-word reference).
#include <gtest/gtest.h>

#include <string>

#include "bignum/big_number.h"
#include "bignum/decimal.h"

// The cell of `text`; a failure of the test when it does not fit below 2^512.
inline BigNumber Dec(const std::string& text) {
  BigNumber n{};
  EXPECT_TRUE(DecimalToBig(text, n)) << text;
  return n;
}
