#pragma once
// Dependencies over GF(2): sets of rows whose columns sum to zero, by dense bit-packed
// elimination of the transposed matrix to echelon form and back substitution.
#include <cstdint>
#include <functional>
#include <vector>

#include "factor/siqs/filter.h"

namespace siqs {

// Up to `wanted` dependencies among the rows, each a list of row indices (ascending), the
// first free rows in order. `stop` (may be empty) is asked now and then; when it answers true
// the result is empty and `stopped` is set. Cost: about columns^2 * rows / 256 word operations.
std::vector<std::vector<uint32_t>> FindDependencies(const std::vector<MatrixRow>& rows, int wanted,
                                                    const std::function<bool()>& stop, bool& stopped);

}  // namespace siqs
