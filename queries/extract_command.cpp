// The x command: the processed records of a range as a text file of "%6d%12d" lines.
#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "queries/query_commands.h"
#include "queries/record_scan.h"
#include "records/record_file.h"
#include "shell/console_primitives.h"
#include "shell/prompts.h"
#include "shell/typed_number.h"

namespace {

// Lines go out in runs: a flush per line would cost a system call each, ten million of them
// for a large file.
constexpr int ExtractLinesPerWrite = 4096;

// Writes the held lines (each ended by CR LF) and flushes them; `lines` is emptied.
void WriteHeldLines(TextOutput& out, std::string& lines) {
  if (lines.empty()) return;
  lines.resize(lines.size() - 2);  // the last line end comes from WriteLineEnd, which flushes
  out.Write(lines);
  out.WriteLineEnd();
  lines.clear();
}

}  // namespace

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
  if (high == 0) {
    recordFile.Seek(0);
    high = recordFile.Read();
    ConsoleWrite("Last: ");
    ConsoleWriteInt(high);
    ConsoleWriteLineEnd();
  }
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
    std::string lines;
    int held = 0;
    char line[40];
    for (int64_t n = low; n <= high; ++n) {
      const int32_t value = NextRecord(scan);
      if (value < 0) continue;
      const int length =
          std::snprintf(line, sizeof line, "%6lld%12d\r\n", static_cast<long long>(n), value);
      lines.append(line, static_cast<size_t>(length));
      if (++held == ExtractLinesPerWrite) {
        WriteHeldLines(out, lines);
        held = 0;
      }
    }
    WriteHeldLines(out, lines);
  }
  CloseRecordFile();
  out.Close();
}
