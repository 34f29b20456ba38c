#pragma once
// Dependencies over GF(2) of a large sparse matrix by Montgomery's block Lanczos method (1995),
// 64 vectors at a time: the memory is that of the sparse rows and a few vectors of one word
// per row, where dense elimination needs rows x columns bits.
#include <cstdint>
#include <functional>
#include <vector>

#include "factor/siqs/filter.h"

namespace siqs {

// Up to `wanted` (at most 64) distinct, nonzero dependencies among the rows, each a list of row
// indices (ascending): sets of rows whose columns sum to zero. The start vectors come from
// `seed`, so the result is the same on every run. Empty when the iteration broke down (the
// caller may try another seed) or when `stop` (may be empty; asked every few iterations)
// answered true, which also sets `stopped`. Cost: about rows / 63 iterations, each two passes
// over the rows' entries and a few passes over the rows with 64 x 64 bit matrices.
std::vector<std::vector<uint32_t>> BlockLanczosDependencies(const std::vector<MatrixRow>& rows, int wanted,
                                                            uint64_t seed, const std::function<bool()>& stop,
                                                            bool& stopped);

}  // namespace siqs
