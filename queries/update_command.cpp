// The u command: stores the target of a chain listing or of a number list in the records of
// the numbers it names.
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/files.h"
#include "queries/query_commands.h"
#include "queries/update_lines.h"
#include "records/record_file.h"
#include "console/console_primitives.h"
#include "console/prompts.h"
#include "console/typed_number.h"

namespace {

// "0    records updated." with the count written in place over its first characters.
struct UpdateProgress {
  int row = 0;
  int column = 0;
  uint32_t count = 0;
};

void ShowProgressLine(UpdateProgress& progress, int32_t target) {
  ConsoleWrite("Target prime: ");
  ConsoleWriteInt(target);
  ConsoleWriteLineEnd();
  progress.row = CursorRow();
  progress.column = CursorColumn();
  ConsoleWrite("0    records updated.");
  ConsoleFlush();
}

void CountUpdate(UpdateProgress& progress) {
  ++progress.count;
  SetCursor(progress.row, progress.column);
  ConsoleWriteInt(progress.count);
  // Up to five digits fit before "records"; a longer count brings its own text along.
  if (progress.count > 99999) ConsoleWrite(" records updated.");
  ConsoleFlush();
}

// Stores `target` as the record of n when n names a number of the file. Records 0 and 1 are
// the header and are never written from here.
void UpdateNumber(UpdateProgress& progress, int32_t target, int32_t n, int32_t bound) {
  if (n < 2 || n > bound) return;
  WriteRecord(target, n);
  CountUpdate(progress);
}

void Reject(std::string_view text, TextInput& input) {
  std::string message = std::string(text) + " cannot be used here.";
  if (message.size() > 255) message.resize(255);  // a screen text holds 255 characters
  ScreenWriteLine(message);
  CloseRecordFile();
  input.Close();
}

// Answer Y: the target from the last line (the one before an empty last line), then every
// term line. False when the target text is unusable (reported, files closed).
bool UpdateFromChainListing(TextInput& input, int32_t bound, UpdateProgress& progress) {
  std::string line;
  std::string last;
  std::string beforeLast;
  while (input.ReadLine(line)) {
    beforeLast = std::move(last);
    last = line;
  }
  // An empty last line (a finished chain) hands over to the line before it.
  const std::string& targetLine = last.empty() ? beforeLast : last;
  const std::string targetText = TextAfterLast(targetLine, '=');
  int32_t target = 0;
  if (!ChainTargetValue(targetText, target)) {
    Reject(targetText, input);
    return false;
  }
  ShowProgressLine(progress, target);
  input.Rewind();
  while (input.ReadLine(line)) {
    int32_t n = 0;
    if (TermLineNumber(line, n)) UpdateNumber(progress, target, n, bound);
  }
  return true;
}

// Answer N: the first line that is neither empty nor a comment is the target, each further
// one a number. False when the target line is unusable (reported, files closed).
bool UpdateFromNumberList(TextInput& input, int32_t bound, UpdateProgress& progress) {
  std::string line;
  std::string targetLine;
  while (input.ReadLine(line)) {
    if (!IsListCommentOrEmpty(line)) {
      targetLine = line;
      break;
    }
  }
  int32_t target = 0;
  if (!ParseNumberText(targetLine, target)) {
    Reject(targetLine, input);
    return false;
  }
  ShowProgressLine(progress, target);
  while (input.ReadLine(line)) {
    int32_t n = 0;
    if (!IsListCommentOrEmpty(line) && ParseNumberText(line, n)) {
      UpdateNumber(progress, target, n, bound);
    }
  }
  return true;
}

}  // namespace

void UpdateCommand() {
  if (!OpenRecordFile()) return;
  const std::string name = AskFileName("Name of input file: ", MustExist);
  if (name.empty()) {
    CloseRecordFile();
    return;
  }
  TextInput input;
  input.Open(name);
  recordFile.Seek(1);
  const int32_t bound = recordFile.Read();

  ConsoleWrite("Has ");
  ConsoleWrite(name);
  ConsoleWrite(" been written by TRELLIS or GOBLETS (Y/N)? ");
  const bool chainListing = ReadYesNoKey() == 'Y';
  ConsoleWrite("Adding ");
  ConsoleWrite(name);
  ConsoleWrite(" to ");
  ConsoleWrite(recordFileName);
  ConsoleWrite("...");
  ConsoleWriteLineEnd();

  UpdateProgress progress;
  const bool done = chainListing ? UpdateFromChainListing(input, bound, progress)
                                 : UpdateFromNumberList(input, bound, progress);
  if (!done) return;
  ConsoleWriteLineEnd();
  CloseRecordFile();
  input.Close();
  ConsoleWrite("Done");
  ConsoleWriteLineEnd();
}
