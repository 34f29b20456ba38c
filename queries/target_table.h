#pragma once
// The s command's table of the targets met in a range, with their counts.
#include <cstdint>
#include <memory>
#include <vector>

#include "bignum/big_number.h"

// The table's size when --targets is not given.
constexpr int32_t TargetCapacity = 10000;

struct TargetEntry {
  int32_t target;  // a record value: a target, or 0 (Unresolved)
  uint32_t count;  // numbers of the range with this target
};

// The hash index: open addressing over a power of two at most 40 % full, so a probe finds
// a target or an empty place in one or two steps; it doubles as the entries grow.
constexpr int32_t TargetIndexSize = 32768;  // the index's first size
struct TargetIndexPlace {
  int32_t target;
  int32_t entry;  // 0: empty
};

// Entries 1..entryCount are in use (entry[0] is not); until the first sort they stand in
// first-met order. `index` finds a target's entry; the sorts keep it up to date. The entries
// and the index grow with the targets met, up to `capacity` entries.
struct TargetTable {
  int32_t capacity = TargetCapacity;
  int32_t entryCount = 0;
  std::vector<TargetEntry> entry;
  std::vector<TargetIndexPlace> index;
};

// A fresh, empty table of `capacity` entries (one per s command); no room, then or as it
// grows, is run-time error 203.
std::unique_ptr<TargetTable> NewTargetTable(int32_t capacity = TargetCapacity);

// Counts one occurrence of `target`: its entry's count + 1, or a new last entry with count 1
// (a full table keeps no new target). Constant time on average.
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
