// The range and report dialogue of the c, s, t and x commands.
#include "records/report_dialogue.h"

#include "console/console_primitives.h"
#include "console/prompts.h"
#include "console/typed_number.h"
#include "platform/console.h"
#include "records/record_file.h"
#include "records/record_scan.h"

// A nonzero value passes straight through, negative ones included, without touching the file.
int32_t LastProcessedForZero(int32_t high) {
  if (high != 0) return high;
  high = ReadHeaderRecord(0);
  ConsoleWrite("Last: ");
  ConsoleWriteInt(high);
  ConsoleWriteLineEnd();
  return high;
}

RecordRange AskRecordRange(std::string_view lowPrompt, int32_t lowest) {
  RecordRange range;
  ScreenWrite(lowPrompt);
  range.low = ReadTypedNumber();
  // The raise is silent: with lowest 2, a typed 0 or -5 becomes 2.
  if (range.low < lowest) range.low = lowest;
  ScreenWrite("Upper bound, 0 for last processed number: ");
  range.high = LastProcessedForZero(ReadTypedNumber());
  return range;
}

void FitRangeToFile(RecordRange& range, bool warn) {
  // Must run before the bound is lowered below, so that the warning names the bound asked for.
  // With record 0 at 500, record 1 at 1000 and high 2000, it names 2000 and high then becomes
  // 1000. Without warn, record 0 is not read.
  if (warn && ReadHeaderRecord(0) < range.high) {
    ConsoleWrite("Warning: Records are not complete up to ");
    ConsoleWriteInt(range.high);
    ConsoleWrite(".");
    ConsoleWriteLineEnd();
  }
  const int32_t bound = ReadHeaderRecord(1);
  if (bound < range.high) range.high = bound;
}

std::string AskReportFileName(std::string_view prompt) {
  return AskFileName(prompt, ConfirmOverwrite, RecordFileRefusal);
}

std::string AskReportName() {
  writingToFile = AskYesNo("Write to file");
  if (!writingToFile) return std::string();
  return AskReportFileName("Filename: ");
}

std::string AskListingName() {
  for (;;) {
    ConsoleWrite("Enter filename: ");
    std::string name = ConsoleReadLine(255);
    // An empty refusal accepts the name and ends the loop; otherwise the refusal is shown and the
    // question repeated.
    const std::string refusal = RecordFileRefusal(name);
    if (refusal.empty()) return name;
    ScreenWriteLine(refusal);
  }
}

void OpenReport(TextOutput& report, const std::string& name) {
  // AskReportName returns the empty name on a no, which leads here to the screen.
  if (name.empty()) {
    report.OpenConsole();
  } else {
    report.CreateReport(name);
  }
}
