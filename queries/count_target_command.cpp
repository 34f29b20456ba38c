// The c command: how often one record value occurs in a range, and its share of the range.
#include <string>

#include "console/console_primitives.h"
#include "console/typed_number.h"
#include "platform/console.h"
#include "queries/query_commands.h"
#include "records/record_file.h"
#include "records/record_scan.h"
#include "records/report_dialogue.h"

void CountTargetCommand() {
  if (!OpenRecordFile()) return;
  ScreenWrite("Lower bound > 1: ");
  int32_t low = ReadTypedNumber();
  while (low <= 1) low = ReadTypedNumber();  // unfit bounds are re-read without a word
  ScreenWrite("Upper bound > " + std::to_string(low) + ", 0 for last processed number: ");
  int32_t high = ReadTypedNumber();
  while (high != 0 && high <= low) high = ReadTypedNumber();
  RecordRange range{low, LastProcessedForZero(high)};
  ScreenWrite("Target to count: ");
  const int32_t target = ReadTypedNumber();
  FitRangeToFile(range, true);
  high = range.high;

  ConsoleWrite("Working ...");
  ConsoleWriteLineEnd();
  int64_t count = 0;
  if (low <= high) {
    RecordScan scan;
    BeginRecordScan(scan, low, high);
    for (int64_t n = low; n <= high; ++n) count += NextRecord(scan) == target;
  }

  // The range may be empty when lastProcessed or upperBound lies below the lower bound.
  const int64_t numbers = static_cast<int64_t>(high) - low + 1;
  const double share = numbers > 0 ? static_cast<double>(count * 100) / numbers : 0.0;
  ConsoleWriteInt(target);
  ConsoleWrite(" occurs ");
  ConsoleWriteInt(count);
  ConsoleWrite(" times, ");
  ConsoleWriteReal(share, 8, 2);
  ConsoleWrite(" %.");
  ConsoleWriteLineEnd();
}
