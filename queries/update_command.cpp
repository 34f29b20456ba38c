// The u command: stores the target of a chain listing or of a number list in the records of
// the numbers it names.
#include <string>
#include <string_view>
#include <vector>

#include "console/console_primitives.h"
#include "console/prompts.h"
#include "console/typed_number.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/runtime_error.h"
#include "queries/query_commands.h"
#include "queries/update_lines.h"
#include "records/record_file.h"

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

// The numbers of a listing whose records receive the target: 2 up to the file's bound (records
// 0 and 1 are the header and are never written from here).
struct UpdateNumbers {
  int32_t bound = 0;
  std::vector<int32_t> numbers;

  void Add(int32_t n) {
    if (n >= 2 && n <= bound) numbers.push_back(n);
  }
};

// Writes the target into every listed record, in the order of the lines. The whole listing is
// checked first: a number past the file's physical end (a short file) is a read beyond the
// end, error 100, before any record is written, so the file never grows a gap of zeros.
void WriteTargets(const UpdateNumbers& listed, int32_t target, UpdateProgress& progress) {
  const int64_t records = recordFile.Count();
  for (const int32_t n : listed.numbers) {
    if (n >= records) Fail(ErrorReadPastEnd);
  }
  ShowProgressLine(progress, target);
  for (const int32_t n : listed.numbers) {
    WriteRecord(target, n);
    CountUpdate(progress);
  }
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
bool UpdateFromChainListing(TextInput& input, UpdateNumbers& listed, UpdateProgress& progress) {
  ListingLines lines(input);
  std::string line;
  std::string last;
  std::string beforeLast;
  while (lines.ReadLine(line)) {
    beforeLast = std::move(last);
    last = line;
  }
  const std::string& targetLine = ChainTargetLine(last, beforeLast);
  const std::string targetText = TextAfterLast(targetLine, '=');
  int32_t target = 0;
  // A last term that lists only the prime it knows is unfinished, as one that lists none.
  if (!ListsOnlyAKnownPrime(targetLine) && !ChainTargetValue(targetText, target)) {
    Reject(targetText, input);
    return false;
  }
  lines.Rewind();
  while (lines.ReadLine(line)) {
    int32_t n = 0;
    if (TermLineNumber(line, n)) listed.Add(n);
  }
  WriteTargets(listed, target, progress);
  return true;
}

// Answer N: the first line that is neither empty nor a comment is the target, each further
// one a number. False when the target line is unusable (reported, files closed).
bool UpdateFromNumberList(TextInput& input, UpdateNumbers& listed, UpdateProgress& progress) {
  ListingLines lines(input);
  std::string line;
  std::string targetLine;
  while (lines.ReadLine(line)) {
    if (!IsListCommentOrEmpty(line)) {
      targetLine = line;
      break;
    }
  }
  int32_t target = 0;
  if (!ParseNumberText(targetLine, target) || !IsUsableTarget(target)) {
    Reject(targetLine, input);
    return false;
  }
  while (lines.ReadLine(line)) {
    int32_t n = 0;
    if (!IsListCommentOrEmpty(line) && ParseNumberText(line, n)) listed.Add(n);
  }
  WriteTargets(listed, target, progress);
  return true;
}

// The listing is read twice (the target, then the terms) and must come to an end: a pipe or a
// device cannot do both. A folder is left to the "does not exist" of the prompt.
std::string InputFileRefusal(const std::string& name) {
  if (IsRegularFile(name) || !FileExists(name)) return "";
  return name + " is not a regular file; choose another name.";
}

}  // namespace

void UpdateCommand() {
  RecordFileWriter writer;
  if (!OpenRecordFileToWrite(writer)) return;
  const std::string name = AskFileName("Name of input file: ", MustExist, InputFileRefusal);
  if (name.empty()) {
    CloseRecordFile();
    return;
  }
  TextInput input;
  input.Open(name);
  UpdateNumbers listed;
  recordFile.Seek(1);
  listed.bound = recordFile.Read();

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
  const bool done = chainListing ? UpdateFromChainListing(input, listed, progress)
                                 : UpdateFromNumberList(input, listed, progress);
  if (!done) return;
  ConsoleWriteLineEnd();
  CloseRecordFile();
  input.Close();
  ConsoleWrite("Done");
  ConsoleWriteLineEnd();
}
