// The x command: the processed records of a range as a text file of "%6d%12d" lines.
#include <string>

#include "console/console_primitives.h"
#include "platform/console.h"
#include "platform/files.h"
#include "queries/query_commands.h"
#include "records/record_file.h"
#include "records/record_scan.h"
#include "records/report_dialogue.h"

void ExtractCommand() {
  if (!OpenRecordFile()) return;
  const std::string name = AskReportFileName("  Enter name of output text file: ");
  if (name.empty()) {
    CloseRecordFile();
    return;
  }
  TextOutput out;
  out.CreateReport(name);
  // Records 0 and 1 are the header, and below them lies nothing.
  RecordRange range = AskRecordRange("Lower bound: ", 2);
  ConsoleWrite("Writing ");
  ConsoleWrite(name);
  ConsoleWrite("...");
  ConsoleWriteLineEnd();
  FitRangeToFile(range, false);
  const int32_t low = range.low;
  const int32_t high = range.high;
  if (low <= high) {
    RecordScan scan;
    BeginRecordScan(scan, low, high);
    // The report is buffered: a few large writes, and a run-time error or a signal end
    // still writes out every line before it.
    for (int64_t n = low; n <= high; ++n) {
      const int32_t value = NextRecord(scan);
      if (value < 0) continue;
      out.WriteInt(n, 6);
      out.WriteInt(value, 12);
      out.WriteLineEnd();
    }
  }
  CloseRecordFile();
  out.Close();
}
