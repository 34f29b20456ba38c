#pragma once
// Helpers for the arithmetic tests: cells from literals, seeded random cells, readable output.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>

#include "bignum/big_number.h"
#include "bignum/decimal.h"
#include "tests/support/decimal_cells.h"

inline BigNumber FromU128(unsigned __int128 v) {
  BigNumber n = {};
  n.length = 2;
  for (int i = 0; i < 8 && v != 0; ++i) {
    n.word[i] = static_cast<uint16_t>(v);
    n.length = static_cast<uint16_t>(2 * (i + 1));
    v >>= 16;
  }
  return n;
}

inline unsigned __int128 ToU128(const BigNumber& n) {
  unsigned __int128 v = 0;
  for (int i = n.length / 2 - 1; i >= 0; --i) v = (v << 16) | n.word[i];
  return v;
}

// Equal as cells: same length, same words in use (normalised form included).
inline ::testing::AssertionResult SameCell(const BigNumber& got, const BigNumber& want) {
  bool same = got.length == want.length;
  for (int i = 0; same && i < got.length / 2; ++i) same = got.word[i] == want.word[i];
  bool normal = got.length >= 2 && got.length <= 64 && got.length % 2 == 0 &&
                (got.length == 2 || got.word[got.length / 2 - 1] != 0);
  if (same && normal) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got length " << got.length << " value " << BigToDecimal(got)
                                       << ", want length " << want.length << " value " << BigToDecimal(want);
}

// A cell of exactly `words` words. Words are drawn so that runs of 0 and 65535 (long carries
// and borrows) and top words equal to other operands' top words turn up often.
inline BigNumber RandomBig(std::mt19937_64& rng, int words) {
  BigNumber n = {};
  n.length = static_cast<uint16_t>(2 * words);
  int style = static_cast<int>(rng() % 4);
  for (int i = 0; i < words; ++i) {
    uint16_t w = static_cast<uint16_t>(rng());
    if (style == 1 && rng() % 2 == 0) w = 0xFFFF;
    if (style == 2 && rng() % 2 == 0) w = 0;
    if (style == 3 && rng() % 3 == 0) w = static_cast<uint16_t>(rng() % 2 ? 0x8000 : 0x7FFF);
    n.word[i] = w;
  }
  if (n.word[words - 1] == 0) n.word[words - 1] = static_cast<uint16_t>(1 + rng() % 0xFFFF);
  return n;
}
