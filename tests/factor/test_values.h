#pragma once
// Small helpers of the factor tests: cells from decimal text and back, and a fixture that
// restores the default parameters.
#include <gtest/gtest.h>

#include <string>

#include "bignum/decimal.h"
#include "console/parameters.h"
#include "factor/factorise.h"
#include "tests/support/decimal_cells.h"

inline std::string Text(const BigNumber& n) { return BigToDecimal(n); }

// 2^k + offset for 0 < k <= 512 (offset negative for k = 512).
inline BigNumber PowerOfTwoPlus(int k, int offset) {
  BigNumber n = SmallBig(1);
  if (k == 512) {
    n.length = 64;
    for (uint16_t& w : n.word) w = 0xFFFF;
    ++offset;
  } else {
    ShiftLeftBig(n, static_cast<uint16_t>(k));
  }
  if (offset >= 0) {
    AddSmallBig(n, static_cast<uint16_t>(offset));
  } else {
    for (int i = 0; i < -offset; ++i) DecrementBig(n, n);
  }
  return n;
}

class FactorTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  Factorisation f;  // the tables a test's factorisations fill
  static void Reset() { parameters = Parameters{}; }
};

// A control with the factoring settings the test has set in `parameters`.
inline FactorControl ParametersControl() {
  FactorControl control;
  control.settings = FactoringSettings();
  return control;
}

// The factorisation in the tables as text: "p^e * q".
inline std::string TablesText(const FactorTable& f, const ExponentTable& e) {
  std::string s;
  for (int i = 1; i <= e.entry[0]; ++i) {
    if (i > 1) s += " * ";
    s += Text(f.cell[i]);
    if (e.entry[i] != 1) {
      s += '^';
      s += std::to_string(e.entry[i]);
    }
  }
  return s;
}
