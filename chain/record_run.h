#pragma once
// The record-building run's stop and its target listing.
#include <cstdint>

#include "platform/files.h"

// After N to one of the run's questions: saves lastProcessed (the number before the start
// number being worked on) and upperBound in the header, offers the target listing, closes the
// record file.
void StopRecordRun(int32_t lastProcessed);

// The target listing: "%10d%10d" and CR LF for every record 2..upperBound that is not negative.
// Reads the record file in blocks from record 2. Cost: one pass over the file.
void WriteTargetListing(TextOutput& out);
