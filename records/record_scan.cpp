// Block reads of a record range.
#include "records/record_scan.h"

#include <algorithm>

#include "records/record_file.h"

namespace {
constexpr int64_t ScanBlockRecords = 1 << 16;  // 256 KiB per read
}

// Equal index and filled make the first NextRecord call refill.
void BeginRecordScan(RecordScan& scan, int64_t first, int64_t last) {
  scan.index = 0;
  scan.filled = 0;
  scan.next = first;
  scan.last = last;
  scan.fileCount = recordFile.Count();
  recordFile.Seek(first);
  if (scan.block.empty()) scan.block.resize(ScanBlockRecords);
}

void RefillRecordScan(RecordScan& scan) {
  const int64_t wanted = std::min(scan.last - scan.next + 1, ScanBlockRecords);
  const int64_t there = std::max<int64_t>(0, scan.fileCount - scan.next);
  // For 1..100000 in a file of 70000 records the first read takes 65536, the second min(34464,
  // 4463) = 4463.
  const int64_t count = std::min(wanted, there);
  if (count <= 0) {
    // Past the end of the file: the plain read reports it.
    scan.block[0] = recordFile.Read();
    scan.index = 0;
    scan.filled = 1;
    ++scan.next;
    return;
  }
  recordFile.ReadBlock(scan.block.data(), static_cast<size_t>(count));
  scan.index = 0;
  scan.filled = static_cast<size_t>(count);
  scan.next += count;
}

// This seeks recordFile, while refills read on from the position the last one left, so a call
// during a scan would shift its later blocks.
int32_t ReadHeaderRecord(int64_t record) {
  recordFile.Seek(record);
  return recordFile.Read();
}
