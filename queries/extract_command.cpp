// The x command: the processed records of a range as a text file of "%6d%12d" lines.
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "queries/query_commands.h"
#include "queries/record_scan.h"
#include "records/record_file.h"
#include "console/console_primitives.h"
#include "console/prompts.h"
#include "console/typed_number.h"

void ExtractCommand() {
  if (!OpenRecordFile()) return;
  const std::string name = AskFileName("  Enter name of output text file: ", ConfirmOverwrite);
  if (name.empty()) {
    CloseRecordFile();
    return;
  }
  TextOutput out;
  out.CreateFile(name);
  ScreenWrite("Lower bound: ");
  int32_t low = ReadTypedNumber();
  // Records 0 and 1 are the header, and below them lies nothing.
  if (low < 2) low = 2;
  ScreenWrite("Upper bound, 0 for last processed number: ");
  int32_t high = ReadTypedNumber();
  high = LastProcessedForZero(high);
  ConsoleWrite("Writing ");
  ConsoleWrite(name);
  ConsoleWrite("...");
  ConsoleWriteLineEnd();

  recordFile.Seek(1);
  const int32_t bound = recordFile.Read();
  if (bound < high) high = bound;
  if (bound >= low && low <= high) {
    RecordScan scan;
    BeginRecordScan(scan, low, high);
    // Each line is flushed as it is written, as every text file is: a killed extract keeps
    // every line it wrote.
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
