#pragma once
// Files with DOS error numbers: every failure ends the program through Fail().
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/call_site.h"

// A file of 4-byte little-endian signed records with a current record position.
// Single records are written straight through to the descriptor (nothing is held back in
// user space), so a killed process loses no record that was written.
class RecordIo {
 public:
  RecordIo() = default;
  RecordIo(const RecordIo&) = delete;
  RecordIo& operator=(const RecordIo&) = delete;
  ~RecordIo();

  // Every operation that can fail takes the caller's place for the run-time error report.
  void Open(const std::string& name,
            CallSite where = CallSite::current());  // existing file, read and write; at record 0
  void Create(const std::string& name,
              CallSite where = CallSite::current());  // created empty (an existing file is truncated)
  void Close(CallSite where = CallSite::current());   // no-op when not open
  bool IsOpen() const { return fd_ >= 0; }

  void Seek(int64_t record, CallSite where = CallSite::current());  // position at `record`
  int64_t Position() const { return position_; }
  // True when `name` (by any path: a symlink, a hard link) is the file opened last, also
  // after Close: the same device and inode. Cost: one stat.
  bool IsSameFile(const std::string& name) const;
  int64_t Count(CallSite where = CallSite::current());  // records in the file (size / 4)
  int32_t Read(CallSite where = CallSite::current());
  // The record `record`, the position unchanged: safe beside another thread's writes.
  int32_t ReadAt(int64_t record, CallSite where = CallSite::current())
      const;  // the record at the position; past the end: error 100
  void Write(int32_t value, CallSite where = CallSite::current());  // at the position; short write: error 101
  // `count` consecutive records from the position into `out`; past the end: error 100.
  void ReadBlock(int32_t* out, size_t count, CallSite where = CallSite::current());
  // `count` consecutive records from `values` at the position.
  void WriteBlock(const int32_t* values, size_t count, CallSite where = CallSite::current());

 private:
  void Identify();  // notes the device and inode of the open file

  int fd_ = -1;
  int64_t position_ = 0;
  std::string name_;
  bool identified_ = false;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
};

// A text output with CR LF line ends: a file, or the console (the "standard output" of
// reports). A file made by CreateFile or AppendFile is a line file (chain files): flushed at
// every line end and at `Flush`, so it holds back only the part of a line written since; at a
// signal end or when a run-time error unwinds it, that part is dropped and a line the file
// already shows begun (a term head flushed before its factoring) is ended, so the file never
// ends inside a line and never with a line cut short of what was flushed. A report made by
// CreateReport is held in a buffer and written when the buffer is full, at Close, when a
// run-time error unwinds it, and at a signal end, so no line written to it is lost and a long
// report costs a few large writes.
class TextOutput {
 public:
  TextOutput() = default;
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;
  ~TextOutput();

  void CreateFile(const std::string& name,
                  CallSite where = CallSite::current());  // replaces an existing file
  void CreateReport(const std::string& name,
                    CallSite where = CallSite::current());  // as CreateFile, buffered
  void AppendFile(const std::string& name,
                  CallSite where = CallSite::current());  // existing file, at its end
  void OpenConsole();                                     // writes go to the console text stream
  void Close(CallSite where = CallSite::current());
  bool IsOpen() const { return fd_ >= 0 || console_; }

  void Write(std::string_view text, CallSite where = CallSite::current());
  void WriteInt(int64_t value, int width = 0, CallSite where = CallSite::current());
  void WriteReal(double value, int width, int decimals, CallSite where = CallSite::current());
  void WriteLineEnd(
      CallSite where = CallSite::current());  // CR LF (console: its line end); a file is flushed
  void WriteLine(std::string_view text, CallSite where = CallSite::current());
  // What the buffer holds, to the file now; failing: error 101.
  void Flush(CallSite where = CallSite::current());

  // The signal end's step: writes out what every open report holds and ends the begun line
  // of every line file. Async-signal-safe.
  static void WriteOutReportsAtSignal();

 private:
  void OpenOn(const std::string& name, int flags, bool report, CallSite where);
  void Forget();        // leaves the list of open outputs, gives the buffer back
  void EndBegunLine();  // a line file's abnormal end: the line it shows begun is ended

  int fd_ = -1;
  bool console_ = false;
  bool report_ = false;
  std::unique_ptr<char[]> buffer_;
  // Bytes in the buffer; a signal end writes exactly these, so it is set after they are.
  std::atomic<size_t> used_{0};
  // A line file whose bytes on disk end inside a line; set after those bytes are written.
  std::atomic<bool> lineBegun_{false};
  std::string name_;
};

// An open-file-description write lock (F_OFD_SETLK) on the whole of one file, held on a
// descriptor of its own from Take to Release or the object's end, so the file may be closed
// and opened again by other descriptors meanwhile. Another descriptor's lock on the same file,
// in this process or another, is refused at once. Advisory: readers that take none go on.
class WriterLock {
 public:
  enum Opening {
    Existing,   // the file must exist (error 2 when it does not)
    CreateNew,  // the file is made here, exclusively; Exists when there is one
  };
  enum Result { Taken, InUse, Exists };

  WriterLock() = default;
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  ~WriterLock();

  Result Take(const std::string& name, Opening how = Existing, CallSite where = CallSite::current());
  void Release();
  bool Held() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
};

// A file written whole or not at all: its bytes go to a temporary NAME.part beside it, under a
// WriterLock (one writer of NAME at a time; a NAME.part no run holds is one a killed run left,
// and is used again), and Commit renames it to NAME, which replaces a symbolic link NAME
// rather than the file it points to. Until then NAME is as it was: a failure that unwinds and
// a signal end remove the temporary.
class WholeFile {
 public:
  WholeFile() = default;
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;
  ~WholeFile();

  // False when another run is writing NAME now.
  bool Begin(const std::string& name, CallSite where = CallSite::current());
  const std::string& TemporaryName() const { return temporary_; }
  // The temporary's bytes to the disk, then renamed to NAME; a failure: its error number.
  void Commit(CallSite where = CallSite::current());

  // The signal end's step: removes the temporaries not committed. Async-signal-safe.
  static void RemoveTemporariesAtSignal();

 private:
  void Abandon();  // removes the temporary and leaves the list of open ones

  std::string name_;
  std::string temporary_;
  WriterLock lock_;
};

// The temporary name a WholeFile of `name` writes under.
std::string TemporaryNameOf(const std::string& name);

// True when `name` (a symlink followed) is a regular file: not a folder, device or pipe.
bool IsRegularFile(const std::string& name);

// True when the file `name` is empty or ends with a line end (LF): no line of it was left
// cut by a killed writer. Cost: one open and one read.
bool LastByteIsLineEnd(const std::string& name, CallSite where = CallSite::current());

// True when the names `a` and `b` both exist and are one file (one device and inode: the same
// name, another path, a hard or a symbolic link). Cost: two stat calls.
bool NamesOneFile(const std::string& a, const std::string& b);

// The longest line a text file's reader and a typed term take: 255 characters unless set once
// at the start, before any thread (longer when the program's numbers are).
void SetTextLineCapacity(size_t capacity);
size_t TextLineCapacity();

// A text file read line by line, CR LF or LF; lines are cut to TextLineCapacity() characters.
class TextInput {
 public:
  TextInput() = default;
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;
  ~TextInput();

  void Open(const std::string& name, CallSite where = CallSite::current());
  void Close();
  void Rewind(CallSite where = CallSite::current());
  // False at end of file; lines cut to TextLineCapacity() characters.
  bool ReadLine(std::string& line, CallSite where = CallSite::current());
  // ReadLine with lines cut to `capacity` characters instead.
  bool ReadLineUpTo(std::string& line, size_t capacity, CallSite where = CallSite::current());

 private:
  std::FILE* file_ = nullptr;
  std::string name_;
};
