#pragma once
// Records a many-worker run has found ahead of the start number it writes next. The record file
// is written in start-number order, so that it always holds what one worker leaves there; the
// chains finished beyond the slowest one wait in memory, and a kill would lose them. They are
// kept meanwhile in NAME.ahead beside the record file NAME, which the next run writes into the
// file before it starts (the records of a number are the same whichever run finds them).
//
// The side file: a heading of 16 bytes ("AQAHEAD1", the file's bound, a check), then entries of
// 12 bytes (number, record, check), all little-endian. An entry whose check fails, and what
// follows it, is not taken in: a write cut short loses only that write.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// (number, record) pairs.
using AheadRecords = std::vector<std::pair<int32_t, int32_t>>;

// The side file of one run, owned by the calling thread of a many-worker run.
class RecordsAhead {
 public:
  RecordsAhead() = default;
  RecordsAhead(const RecordsAhead&) = delete;
  RecordsAhead& operator=(const RecordsAhead&) = delete;
  ~RecordsAhead();  // closes it; the file stays

  // Starts an empty side file beside the bound record file of bound `bound`. False (and nothing
  // is written later) when a file of that name is there and not a side file, or when the side
  // file cannot be made or written.
  bool Begin(int32_t bound);
  // Appends the records in one write. When that fails (a full disk), what was written of the
  // side file is removed and nothing is written later: the run goes on without it.
  void Append(const AheadRecords& records);
  // Replaces the side file by one that holds only `records` (written whole under NAME.part,
  // then renamed over it); when that cannot be written the old one stays.
  void Rewrite(const AheadRecords& records);
  // Whether the side file is still kept.
  bool Kept() const { return fd_ >= 0; }
  // Removes the side file: what it held is in the record file, or is to be dropped.
  void Remove();
  // Entries appended since Begin or the last Rewrite.
  uint64_t Entries() const { return entries_; }

 private:
  int fd_ = -1;
  std::string name_;
  int32_t bound_ = 0;
  uint64_t entries_ = 0;
};

// The side file's name beside the record file `recordName`.
std::string RecordsAheadName(const std::string& recordName);
// Writes the records the side file beside the bound record file holds into it, each only where
// the record file says NotProcessed, and removes the side file; a side file of another bound is
// removed unread, a file of that name that is no side file is left alone. Returns the records
// written. Cost: one pass over the side file, one write per record taken in.
int64_t TakeInRecordsAhead();
// Removes a side file left beside `recordName` (when it is one): for a record file made anew.
void RemoveRecordsAhead(const std::string& recordName);
