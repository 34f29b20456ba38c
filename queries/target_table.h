#pragma once
// The s command's table of the targets met in a range, with their counts.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "bignum/big_number.h"

constexpr int32_t TargetCapacity = 10000;

struct TargetEntry {
  int32_t target;  // a record value: a target, or 0 (Unresolved)
  uint32_t count;  // numbers of the range with this target
};

// Entries 1..entryCount are in use; until the first sort they stand in first-met order.
// `slotOf` finds a target's entry in constant time; the sorts keep it up to date.
struct TargetTable {
  int32_t entryCount = 0;
  TargetEntry entry[TargetCapacity + 1];
  std::unordered_map<int32_t, int32_t> slotOf;
};

// A fresh, empty table from the heap (one per s command); no room is run-time error 203.
std::unique_ptr<TargetTable> NewTargetTable();

// Counts one occurrence of `target`: its entry's count + 1, or a new last entry with count 1.
// Precondition: entryCount < TargetCapacity when `target` is new. Constant time on average.
void AddTarget(TargetTable& table, int32_t target);
// Counts descending (unsigned), equal counts by ascending target (signed). One "." on the
// screen for every pass number 2..m that is a multiple of 50. O(m log m).
void SortByCount(TargetTable& table);
// Targets ascending (signed), with the same dots. O(m log m).
void SortByTarget(TargetTable& table);

// n as a cell of length 2 (n <= 65535) or 4; n is taken as unsigned 32-bit. O(1).
BigNumber LongToBigNumber(int32_t n);
// The low 32 bits of b as a signed number (the value of a cell of length 2 or 4). O(1).
int32_t BigNumberToLong(const BigNumber& b);
