#pragma once
// The BigNumber cell seen as 64-bit limbs, and the native 64-bit values the fast paths use.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bignum/big_number.h"

static_assert(std::endian::native == std::endian::little, "the cell is read as 64-bit limbs");

constexpr int CellLimbs = 8;

// Bytes of n to read: its length, never more than the cell holds.
inline size_t CellBytes(const BigNumber& n) { return n.length <= 2 * BigWords ? n.length : 2 * BigWords; }

// Limbs in use (1..8) of n; zero has 1.
inline int UsedLimbs(const BigNumber& n) {
  const int limbs = static_cast<int>((CellBytes(n) / 2 + 3) / 4);
  return limbs < 1 ? 1 : limbs;
}

// limb := the eight limbs of n (unused words read as 0).
inline void CellToLimbs(const BigNumber& n, uint64_t limb[CellLimbs]) {
  uint16_t words[BigWords] = {};
  std::memcpy(words, n.word, CellBytes(n));
  std::memcpy(limb, words, sizeof words);
}

// n := the value of limb[0 .. count-1] (count <= 8), normalised; unused words cleared.
inline void LimbsToCell(const uint64_t* limb, int count, BigNumber& n) {
  std::memset(&n, 0, sizeof n);
  std::memcpy(n.word, limb, static_cast<size_t>(count) * 8);
  int used = count * 4;
  while (used > 1 && n.word[used - 1] == 0) --used;
  n.length = static_cast<uint16_t>(used * 2);
}

inline bool FitsU64(const BigNumber& n) { return n.length <= 8; }

// The value of n; precondition FitsU64(n).
inline uint64_t CellToU64(const BigNumber& n) {
  uint64_t v = 0;
  std::memcpy(&v, n.word, n.length);
  return v;
}

inline bool FitsU128(const BigNumber& n) { return n.length <= 16; }

// The value of n; precondition FitsU128(n).
inline unsigned __int128 CellToU128(const BigNumber& n) {
  uint64_t limb[2] = {0, 0};
  std::memcpy(limb, n.word, n.length);
  return (static_cast<unsigned __int128>(limb[1]) << 64) | limb[0];
}

inline BigNumber U64ToCell(uint64_t v) {
  BigNumber n;
  LimbsToCell(&v, 1, n);
  return n;
}

inline BigNumber U128ToCell(unsigned __int128 v) {
  const uint64_t limb[2] = {static_cast<uint64_t>(v), static_cast<uint64_t>(v >> 64)};
  BigNumber n;
  LimbsToCell(limb, 2, n);
  return n;
}
