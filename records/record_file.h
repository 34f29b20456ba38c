#pragma once
// The record file: record 0 lastProcessed, record 1 upperBound, record n the target of n
// (NotProcessed -1, Unresolved 0). Named once per program run, re-opened by every command.
#include <cstdint>
#include <string>

#include "platform/files.h"

constexpr int32_t NotProcessed = -1;
constexpr int32_t Unresolved = 0;

extern bool recordFileOpen;
extern std::string recordFileName;  // as typed; empty on the command-line road
extern int32_t upperBound;
extern RecordIo recordFile;  // the open record file

// The record file's writer lock, held by a command that writes the file from before its first
// write to its end (the file is closed and opened again meanwhile): a second program run that
// would write the same file is refused. Holders nested in one program run (the command-line
// road around the run it starts) share the one lock.
class RecordFileWriter {
 public:
  RecordFileWriter() = default;
  RecordFileWriter(const RecordFileWriter&) = delete;
  RecordFileWriter& operator=(const RecordFileWriter&) = delete;
  ~RecordFileWriter();
  // Taken (also when this program run holds it already), InUse when another run holds it;
  // CreateNew: Exists when the file is there.
  WriterLock::Result Take(const std::string& name, WriterLock::Opening how = WriterLock::Existing);
  bool Held() const { return holding_; }

 private:
  bool holding_ = false;
};

// "NAME is in use by another run."
std::string InUseText(const std::string& name);

// Asks for the name the first time (creating the file on request); later re-opens the same
// file. True with the file open at record 0.
bool OpenRecordFile();
// As OpenRecordFile, for a command that writes the file, with its writer lock in `writer`. A
// name another run writes gets "NAME is in use by another run." and the name is asked again;
// a file bound earlier in the program run gets the line and false.
bool OpenRecordFileToWrite(RecordFileWriter& writer);
// The command-line road: binds `name` and opens it (error 2 when missing).
void BindRecordFile(const std::string& name);
void CloseRecordFile();
// The name the record file is bound to (the typed name or the command-line argument).
const std::string& BoundRecordFileName();
// True when `name`, by any path (./name, a symlink, a hard link), is the record file named in
// this program run: no other file the program writes may be it. Cost: one stat.
bool IsRecordFile(const std::string& name);
// "NAME is the record file; choose another name." for such a name, else empty text.
std::string RecordFileRefusal(const std::string& name);

bool IsProcessed(int32_t n);
// The lowest number in from..bound that is not processed, or bound + 1: a block of records a
// read, for a run resumed over a long processed stretch.
int64_t NextNotProcessed(int64_t from, int32_t bound);
void ReadRecord(int32_t& value, int32_t n);
// The record of n, from any thread while the calling thread writes others. Cost: one read.
int32_t ReadRecordAt(int32_t n);
void WriteRecord(int32_t value, int32_t n);

// Writes NotProcessed as the records first..last at the file position, in runs that end at
// the multiples of 1000, and calls `dot` after each such multiple: every dot stands for
// records already on disk, and the screen shows it then. Cost: one write per thousand records.
void AppendNotProcessed(int64_t first, int64_t last, void (*dot)());

void ExtendRecordFile();  // the e command
void ExamineNumber();     // the f command
