#pragma once
// From relations to a small matrix over GF(2): duplicates dropped, one column per factor-base
// prime and per large prime, rows of odd exponents; singletons removed and light columns
// merged away (structured elimination), each row remembering the relations it multiplies.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "factor/siqs/relations.h"

namespace siqs {

struct MatrixRow {
  std::vector<uint32_t> columns;    // ascending, the columns with an odd exponent
  std::vector<uint32_t> relations;  // ascending, the relations whose product the row is
};

// The indices of the relations left when those with a large prime no other kept relation has
// are dropped, again and again (a double-large relation may lose its partner); `large[i]` holds
// relation i's two large primes (1 for none). Ascending. `stop` (may be empty) is asked every
// 65536 relations; when it answers true the result is empty and `stopped` is set. Cost: a few
// hash look-ups per relation and pass.
std::vector<uint32_t> WithoutLonePrimes(const std::vector<std::array<uint64_t, 2>>& large,
                                        const std::function<bool()>& stop, bool& stopped);

// Rows for the relations whose `keys` (two words of |a x + b|, one pair per relation) are new;
// factor-base columns are 0 .. baseSize - 1, large primes follow in ascending order.
// `columnCount` receives the number of columns.
std::vector<MatrixRow> BuildRows(const std::vector<const Relation*>& relations,
                                 const std::vector<std::pair<uint64_t, uint64_t>>& keys, uint32_t baseSize,
                                 uint32_t& columnCount);

// Removes rows with a column of weight 1 until none is left, merges columns of weight up to
// `maxMerge` into one row each, and drops the heaviest rows while the rows exceed the columns
// in use by more than `keepExcess`. Deterministic. `stop` (may be empty) is asked every few
// thousand steps; false when it answered true (the rows are then unusable). Cost: about the
// rows' total weight times the merge width.
bool ReduceMatrix(std::vector<MatrixRow>& rows, uint32_t columnCount, int maxMerge, int keepExcess,
                  const std::function<bool()>& stop);

// The symmetric difference of two ascending lists.
std::vector<uint32_t> SymmetricDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);

}  // namespace siqs
