// The target listing offered when the record-building run is stopped.
#include <algorithm>
#include <vector>

#include "chain/record_run.h"
#include "records/record_file.h"

void WriteTargetListing(TextOutput& out) {
  constexpr int64_t blockSize = 4096;
  std::vector<int32_t> block(blockSize);
  recordFile.Seek(2);
  for (int64_t k = 2; k <= upperBound;) {
    // Shortens the last block: with upperBound 5000 the first read covers records 2 to 4097 and
    // the second the remaining 903. The single Seek means each read must continue from the one
    // before.
    const int64_t count = std::min<int64_t>(blockSize, upperBound - k + 1);
    recordFile.ReadBlock(block.data(), static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i, ++k) {
      if (block[i] < 0) continue;
      out.WriteInt(k, 10);
      out.WriteInt(block[i], 10);
      out.WriteLineEnd();
    }
  }
}
