#pragma once
// Reading a range of the record file in large blocks after one positioning.
#include <cstddef>
#include <cstdint>
#include <vector>

struct RecordScan {
  std::vector<int32_t> block;
  size_t index = 0;       // next record of `block` to hand out
  size_t filled = 0;      // records in `block`
  int64_t next = 0;       // record number of the first record not yet read from the file
  int64_t last = -1;      // last record number of the range
  int64_t fileCount = 0;  // records in the file when the scan began
};

// Record 0 or 1 of the record file (lastProcessed, upperBound).
int32_t ReadHeaderRecord(int64_t record);

// Positions the record file on `first` for the records first..last (none when first > last).
// Precondition: first >= 0.
void BeginRecordScan(RecordScan& scan, int64_t first, int64_t last);
// Reads the next block; a range that runs past the end of the file gives every record that
// is there and then run-time error 100, as reading record by record would.
void RefillRecordScan(RecordScan& scan);

// The next record of the range, in order. Precondition: fewer calls than records in the range.
inline int32_t NextRecord(RecordScan& scan) {
  if (scan.index == scan.filled) RefillRecordScan(scan);
  return scan.block[scan.index++];
}
