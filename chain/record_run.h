#pragma once
// The record-building run's state, for the stop procedure and the tests.
#include <cstdint>
#include <vector>

#include "platform/files.h"

// The start number being worked on (64-bit inside so that the run never overflows at the top
// of the signed 32-bit range; it always holds a signed 32-bit value when records are written).
extern int64_t currentNumber;
// The numbers whose records receive the current chain's target, in the order met, with repeats.
extern std::vector<int32_t> memberList;

// After N to one of the run's questions: saves lastProcessed = currentNumber - 1 and
// upperBound in the header, offers the target listing, closes the record file.
void StopRecordRun();

// The target listing: "%10d%10d" and CR LF for every record 2..upperBound that is not negative.
// Reads the record file in blocks from record 2. Cost: one pass over the file.
void WriteTargetListing(TextOutput& out);
