// The record file: naming, creating, re-opening, and the three record operations of the run.
#include "records/record_file.h"

#include <algorithm>
#include <vector>

#include "console/prompts.h"
#include "console/typed_number.h"
#include "platform/console.h"
#include "platform/runtime_error.h"
#include "records/records_ahead.h"

bool recordFileOpen = false;
std::string recordFileName;
int32_t upperBound = 0;
RecordIo recordFile;

namespace {

// The name the file is bound to: the typed name, or the command-line argument.
std::string boundName;

void Reopen() {
  recordFile.Close();
  recordFile.Open(boundName);
}

// The dots of a new file: 77 to a line, the line ended by a 78th.
void CreationDot() {
  ConsoleWrite(".");
  if (CursorColumn() == 77) {  // column 78 counted from 1
    ConsoleWrite(".");
    ConsoleWriteLineEnd();
  }
}

void CheckRecordNumber(int32_t n) {
  if (n < 0) Fail(ErrorReadPastEnd);
}

}  // namespace

void AppendNotProcessed(int64_t first, int64_t last, void (*dot)()) {
  const std::vector<int32_t> run(1000, NotProcessed);
  for (int64_t n = first; n <= last;) {
    const int64_t runEnd = std::min<int64_t>(last, (n + 999) / 1000 * 1000);
    recordFile.WriteBlock(run.data(), static_cast<size_t>(runEnd - n + 1));
    n = runEnd + 1;
    if (runEnd % 1000 == 0) {
      dot();
      ConsoleFlush();  // drawn while the work goes on (the screen takes a frame at most every 40 ms)
    }
  }
}

namespace {

// The one lock of this program run on the record file, and how many writers share it.
WriterLock recordLock;
int recordLockHolders = 0;

// Opens the record file as OpenRecordFile does; with `writer`, under its lock. A new file is
// made under a lock in any case: its creation writes it.
bool OpenRecordFileAs(RecordFileWriter* writer) {
  if (recordFileOpen) {
    if (writer != nullptr && writer->Take(boundName) != WriterLock::Taken) {
      ConsoleWriteLine(InUseText(recordFileName.empty() ? boundName : recordFileName));
      return false;
    }
    Reopen();
    return true;
  }
  for (;;) {
    ConsoleWrite("Name of record file: ");
    recordFileName = ConsoleReadLine(255);
    if (recordFileName.empty()) return false;
    boundName = recordFileName;
    if (FileExists(recordFileName)) {
      if (writer != nullptr && writer->Take(boundName) != WriterLock::Taken) {
        ConsoleWriteLine(InUseText(recordFileName));
        continue;
      }
      break;
    }
    ConsoleWrite("File does not exist. Create new file? ");
    if (ReadYesNoKey() == 'N') return false;
    // The bound is read first, so a mistyped bound leaves no empty file behind.
    ConsoleWrite("Enter upper bound: ");
    upperBound = ReadTypedNumber();
    RecordFileWriter creating;
    RecordFileWriter& holder = writer != nullptr ? *writer : creating;
    // Made here, or made meanwhile by another run that has let it go.
    if (holder.Take(boundName, WriterLock::CreateNew) == WriterLock::Exists) holder.Take(boundName);
    if (!holder.Held()) {
      ConsoleWriteLine(InUseText(recordFileName));
      continue;
    }
    recordFile.Close();
    RemoveRecordsAhead(boundName);  // a side file of an earlier file of that name
    recordFile.Create(boundName);
    ConsoleWrite("Creating file ");
    ConsoleWrite(recordFileName);
    ConsoleWrite("...");
    ConsoleWriteLineEnd();
    const int32_t header[2] = {2, upperBound};
    recordFile.WriteBlock(header, 2);
    AppendNotProcessed(2, upperBound, CreationDot);
    ConsoleWrite(" Done.");
    ConsoleWriteLineEnd();
    break;
  }
  Reopen();
  recordFileOpen = true;
  return true;
}

}  // namespace

RecordFileWriter::~RecordFileWriter() {
  if (holding_ && --recordLockHolders == 0) recordLock.Release();
}

WriterLock::Result RecordFileWriter::Take(const std::string& name, WriterLock::Opening how) {
  if (holding_) return WriterLock::Taken;
  if (recordLockHolders == 0) {
    const WriterLock::Result result = recordLock.Take(name, how);
    if (result != WriterLock::Taken) return result;
  }
  ++recordLockHolders;
  holding_ = true;
  return WriterLock::Taken;
}

std::string InUseText(const std::string& name) { return name + " is in use by another run."; }

bool OpenRecordFile() { return OpenRecordFileAs(nullptr); }

bool OpenRecordFileToWrite(RecordFileWriter& writer) { return OpenRecordFileAs(&writer); }

void BindRecordFile(const std::string& name) {
  recordFileOpen = true;
  boundName = name;
  Reopen();
}

void CloseRecordFile() { recordFile.Close(); }

const std::string& BoundRecordFileName() { return boundName; }

bool IsRecordFile(const std::string& name) { return recordFileOpen && recordFile.IsSameFile(name); }

std::string RecordFileRefusal(const std::string& name) {
  if (!IsRecordFile(name)) return std::string();
  return name + " is the record file; choose another name.";
}

bool IsProcessed(int32_t n) {
  CheckRecordNumber(n);
  recordFile.Seek(n);
  return recordFile.Read() >= 0;
}

int64_t NextNotProcessed(int64_t from, int32_t bound) {
  int64_t n = from;
  // Most start numbers are open or near one: looked at one by one.
  for (int k = 0; k < 64 && n <= bound; ++k, ++n) {
    if (!IsProcessed(static_cast<int32_t>(n))) return n;
  }
  // A long processed stretch (a resumed run): a block a read, within the records the file holds.
  const int64_t last = std::min<int64_t>(bound, recordFile.Count() - 1);
  std::vector<int32_t> block(1 << 14);
  while (n <= last) {
    const auto count =
        static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block.size()), last - n + 1));
    recordFile.Seek(n);
    recordFile.ReadBlock(block.data(), count);
    for (size_t i = 0; i < count; ++i) {
      if (block[i] < 0) return n + static_cast<int64_t>(i);
    }
    n += static_cast<int64_t>(count);
  }
  // Past the file's end, if it is short of its bound: the one-by-one look fails there.
  while (n <= bound && IsProcessed(static_cast<int32_t>(n))) ++n;
  return n;
}

void ReadRecord(int32_t& value, int32_t n) {
  CheckRecordNumber(n);
  recordFile.Seek(n);
  value = recordFile.Read();
}

int32_t ReadRecordAt(int32_t n) {
  CheckRecordNumber(n);
  return recordFile.ReadAt(n);
}

void WriteRecord(int32_t value, int32_t n) {
  CheckRecordNumber(n);
  recordFile.Seek(n);
  recordFile.Write(value);
}
