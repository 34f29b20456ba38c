// The t command: the numbers of a range whose record holds a given value.
#include <string>

#include "console/console_primitives.h"
#include "console/prompts.h"
#include "console/typed_number.h"
#include "platform/console.h"
#include "platform/files.h"
#include "queries/query_commands.h"
#include "records/record_file.h"
#include "records/record_scan.h"
#include "records/report_dialogue.h"

namespace {
constexpr uint8_t EscKey = 27;
}

void TargetNumbersCommand() {
  if (!OpenRecordFile()) return;
  ScreenWrite("Target: ");
  const int32_t target = ReadTypedNumber();
  // Records 0 and 1 are the header, and below them lies nothing. The range stops at the
  // last record, as in the x, c and s commands.
  RecordRange range = AskRecordRange("Lower bound: ", 2);
  FitRangeToFile(range, false);
  const int32_t low = range.low;
  const int32_t high = range.high;

  TextOutput report;
  OpenReport(report, AskReportName());
  report.WriteLineEnd();
  report.Write("Finding numbers belonging to ");
  report.WriteInt(target);
  report.WriteLineEnd();
  report.WriteLineEnd();

  int32_t found = 0;
  int64_t lastLooked = static_cast<int64_t>(low) - 1;
  if (!writingToFile) ConsoleWriteLine("Press <ESC> to exit, <RET> to continue.");
  ConsoleWriteLineEnd();
  if (low <= high) {
    RecordScan scan;
    BeginRecordScan(scan, low, high);
    for (int64_t n = low; n <= high; ++n) {
      const int32_t value = NextRecord(scan);
      lastLooked = n;
      if (value != target) continue;
      ++found;
      ConsoleWriteInt(n);
      ConsoleWrite(" ");
      ConsoleFlush();
      if (writingToFile) {
        report.WriteInt(n);
        report.WriteLineEnd();
      } else if (ConsoleReadKey() == EscKey) {
        break;
      }
    }
  }
  report.WriteLineEnd();
  ConsoleWriteLineEnd();
  report.Write("The target ");
  report.WriteInt(target);
  report.Write(" occurs ");
  report.WriteInt(found);
  report.Write(" times between ");
  report.WriteInt(low);
  report.Write(" and ");
  report.WriteInt(lastLooked);
  report.Write(".");
  report.WriteLineEnd();
  report.Close();
  writingToFile = false;
}
