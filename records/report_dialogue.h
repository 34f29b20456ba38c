#pragma once
// The dialogue the range commands share: the bounds of a range of the record file, and the
// report a command writes (a named file or the screen).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

struct RecordRange {
  int32_t low = 0;
  int32_t high = 0;
};

// A typed upper bound of 0 stands for lastProcessed (record 0), then shown after "Last: ".
// Precondition: the record file is open. Cost: one record read when `high` is 0.
int32_t LastProcessedForZero(int32_t high);
// `lowPrompt` and a lower bound raised to `lowest`, then "Upper bound, 0 for last processed
// number: " and an upper bound (0: lastProcessed). Typed text that is no number: error 106.
RecordRange AskRecordRange(std::string_view lowPrompt, int32_t lowest);
// With `warn`, "Warning: Records are not complete up to U." when lastProcessed is below U;
// then U is lowered to upperBound (record 1) without a word. Cost: two record reads.
void FitRangeToFile(RecordRange& range, bool warn);

// The name of a report file after `prompt`: the record file is refused, an existing file is
// confirmed before it is replaced. Empty text for an empty answer.
std::string AskReportFileName(std::string_view prompt);
// "Write to file" (its answer goes to writingToFile) and, on yes, the name after "Filename: ".
// Empty text: the report goes to the screen.
std::string AskReportName();
// The name of the r command's listing after "Enter filename: ", the record file refused (an
// existing file is replaced without a question). Empty text: the listing goes to the screen.
std::string AskListingName();
// Opens `report` on `name`, created or replaced, or on the screen for an empty name.
void OpenReport(TextOutput& report, const std::string& name);
