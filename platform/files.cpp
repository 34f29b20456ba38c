// Record files straight through a descriptor; text output through its own buffer, flushed
// per line (chain files) or at the end (reports).
#include "platform/files.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/console.h"
#include "platform/number_fields.h"
#include "platform/runtime_error.h"
#include "platform/signals.h"

namespace {

// errno is read here, so nothing that could change it may run between the failed call and this
// one.
[[noreturn]] void FailFromErrno(const std::string& name, CallSite where) {
  Fail(DosErrorFromErrno(errno, name), where);
}

// An open that refuses folders the way DOS does (access denied).
void RefuseFolder(int fd, CallSite where) {
  // Opening a folder for writing already fails in open; a read-only open, as in TextInput::Open,
  // succeeds and is caught here. The descriptor is closed first because Fail does not return.
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    Fail(ErrorAccessDenied, where);
  }
}

void EncodeRecord(int32_t value, unsigned char* bytes) {
  // The unsigned copy makes the shifts well defined for negative values: -2 is 0xFFFFFFFE and is
  // stored as FE FF FF FF, lowest byte first on a host of either byte order.
  uint32_t bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

int32_t DecodeRecord(const unsigned char* bytes) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return static_cast<int32_t>(bits);
}

// All `size` bytes at `offset`, or run-time error 101.
void WriteAllAt(int fd, const unsigned char* bytes, size_t size, off_t offset, CallSite where) {
  while (size > 0) {
    ssize_t n = pwrite(fd, bytes, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(ErrorWriteFailed, where);
    bytes += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
}

// All `size` bytes at `offset`, or run-time error 100 (the end of the file came first).
void ReadAllAt(int fd, unsigned char* bytes, size_t size, off_t offset, CallSite where) {
  while (size > 0) {
    ssize_t n = pread(fd, bytes, size, offset);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the file, so a last record of 3 bytes fails here after its bytes were
    // read; other read errors give the same number.
    if (n <= 0) Fail(ErrorReadPastEnd, where);
    bytes += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
}

constexpr size_t BlockRecords = 16384;

}  // namespace

// --- RecordIo

RecordIo::~RecordIo() {
  if (fd_ >= 0) ::close(fd_);
}

void RecordIo::Open(const std::string& name, CallSite where) {
  Close(where);
  int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) FailFromErrno(name, where);
  RefuseFolder(fd, where);
  fd_ = fd;
  position_ = 0;
  name_ = name;
  Identify();
}

void RecordIo::Create(const std::string& name, CallSite where) {
  Close(where);
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) FailFromErrno(name, where);
  RefuseFolder(fd, where);
  fd_ = fd;
  position_ = 0;
  name_ = name;
  Identify();
}

void RecordIo::Identify() {
  struct stat info;
  // Close leaves these fields alone, which lets IsSameFile answer afterwards; if fstat fails, it
  // answers false until the next open.
  identified_ = fstat(fd_, &info) == 0;
  if (!identified_) return;
  device_ = static_cast<uint64_t>(info.st_dev);
  inode_ = static_cast<uint64_t>(info.st_ino);
}

bool RecordIo::IsSameFile(const std::string& name) const {
  struct stat info;
  if (!identified_ || name.empty() || ::stat(name.c_str(), &info) != 0) return false;
  return static_cast<uint64_t>(info.st_dev) == device_ && static_cast<uint64_t>(info.st_ino) == inode_;
}

void RecordIo::Close(CallSite where) {
  if (fd_ < 0) return;
  int fd = fd_;
  // Cleared before close, so a failure that unwinds does not make the destructor close the same
  // number again, which another file may have by then.
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) Fail(ErrorWriteFailed, where);
}

void RecordIo::Seek(int64_t record, CallSite where) {
  // A position past the end is accepted: a Read there fails with error 100, while a Write
  // lengthens the file and leaves a gap that reads as zeros.
  if (fd_ < 0 || record < 0) Fail(ErrorReadPastEnd, where);
  position_ = record;
}

int64_t RecordIo::Count(CallSite where) {
  struct stat info;
  if (fd_ < 0 || fstat(fd_, &info) != 0) Fail(ErrorReadPastEnd, where);
  // An incomplete last record is not counted: 10 bytes give 2.
  return static_cast<int64_t>(info.st_size) / 4;
}

int32_t RecordIo::Read(CallSite where) {
  if (fd_ < 0) Fail(ErrorReadPastEnd, where);
  unsigned char bytes[4];
  ReadAllAt(fd_, bytes, 4, static_cast<off_t>(position_ * 4), where);
  ++position_;
  return DecodeRecord(bytes);
}

int32_t RecordIo::ReadAt(int64_t record, CallSite where) const {
  if (fd_ < 0) Fail(ErrorReadPastEnd, where);
  unsigned char bytes[4];
  ReadAllAt(fd_, bytes, 4, static_cast<off_t>(record * 4), where);
  return DecodeRecord(bytes);
}

void RecordIo::Write(int32_t value, CallSite where) {
  if (fd_ < 0) Fail(ErrorWriteFailed, where);
  unsigned char bytes[4];
  EncodeRecord(value, bytes);
  WriteAllAt(fd_, bytes, 4, static_cast<off_t>(position_ * 4), where);
  ++position_;
}

void RecordIo::ReadBlock(int32_t* out, size_t count, CallSite where) {
  if (fd_ < 0) Fail(ErrorReadPastEnd, where);
  // Room for one block or less: 20000 records use a buffer for 16384 and go in two parts, 16384
  // and 3616.
  std::vector<unsigned char> bytes(std::min(count, BlockRecords) * 4);
  while (count > 0) {
    size_t part = std::min(count, BlockRecords);
    ReadAllAt(fd_, bytes.data(), part * 4, static_cast<off_t>(position_ * 4), where);
    for (size_t i = 0; i < part; ++i) out[i] = DecodeRecord(&bytes[i * 4]);
    out += part;
    count -= part;
    position_ += static_cast<int64_t>(part);
  }
}

void RecordIo::WriteBlock(const int32_t* values, size_t count, CallSite where) {
  if (fd_ < 0) Fail(ErrorWriteFailed, where);
  std::vector<unsigned char> bytes(std::min(count, BlockRecords) * 4);
  while (count > 0) {
    size_t part = std::min(count, BlockRecords);
    for (size_t i = 0; i < part; ++i) EncodeRecord(values[i], &bytes[i * 4]);
    WriteAllAt(fd_, bytes.data(), part * 4, static_cast<off_t>(position_ * 4), where);
    values += part;
    count -= part;
    position_ += static_cast<int64_t>(part);
  }
}

// --- TextOutput

namespace {

constexpr size_t TextBufferBytes = size_t{1} << 16;

// The text files open now, for the signal end. A slot is filled before the file's first byte
// and emptied before its buffer goes.
constexpr int OutputSlots = 16;
std::atomic<TextOutput*> openOutputs[OutputSlots];

// All `size` bytes at the end of the file; false on a short or failed write.
bool WriteAllText(int fd, const char* bytes, size_t size) {
  // Failure is returned rather than passed to Fail, since the destructor and the signal end use
  // this too; it makes no call but write, which is async-signal-safe.
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

TextOutput::~TextOutput() {
  if (fd_ < 0) return;
  // Unwinding from a run-time error: what a report was given still reaches the file; a line
  // file keeps its whole lines and ends the one it shows begun.
  {
    EndingSignalsHeld held;
    if (report_ && used_ > 0) WriteAllText(fd_, buffer_.get(), used_);
    if (!report_) EndBegunLine();
    Forget();
  }
  ::close(fd_);
}

void TextOutput::EndBegunLine() {
  if (lineBegun_ && WriteAllText(fd_, "\r\n", 2)) lineBegun_ = false;
}

void TextOutput::OpenOn(const std::string& name, int flags, bool report, CallSite where) {
  Close(where);
  int fd = ::open(name.c_str(), flags | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) FailFromErrno(name, where);
  RefuseFolder(fd, where);
  buffer_.reset(new char[TextBufferBytes]);
  used_ = 0;
  lineBegun_ = false;
  fd_ = fd;
  report_ = report;
  name_ = name;
  // Listed last: from the moment a slot holds this object a signal end may read fd_, report_,
  // used_ and the buffer, so they must be set by then.
  for (std::atomic<TextOutput*>& slot : openOutputs) {
    TextOutput* empty = nullptr;
    if (slot.compare_exchange_strong(empty, this)) break;
  }
}

void TextOutput::CreateFile(const std::string& name, CallSite where) {
  OpenOn(name, O_CREAT | O_TRUNC, false, where);
}

void TextOutput::CreateReport(const std::string& name, CallSite where) {
  OpenOn(name, O_CREAT | O_TRUNC, true, where);
}

void TextOutput::AppendFile(const std::string& name, CallSite where) {
  OpenOn(name, O_APPEND, false, where);  // the file must exist, as a DOS append wants
}

void TextOutput::OpenConsole() {
  Close();
  console_ = true;
}

void TextOutput::Forget() {
  // The slots are emptied before the buffer is freed, so a signal end cannot find a freed buffer.
  // What the buffer still holds is lost, so callers write it first if it is to be kept.
  for (std::atomic<TextOutput*>& slot : openOutputs) {
    TextOutput* self = this;
    slot.compare_exchange_strong(self, nullptr);
  }
  used_ = 0;
  buffer_.reset();
}

void TextOutput::Flush(CallSite where) {
  if (used_ == 0) return;
  bool written;
  {
    // A signal between the write and the reset of used_ would otherwise write a report's bytes
    // twice.
    EndingSignalsHeld held;
    const size_t used = used_;
    written = WriteAllText(fd_, buffer_.get(), used);
    // The last byte decides: after "2 x" the file shows a line begun, after "2 x\r\n" it does not.
    // `used` is above 0 here, so the index is valid.
    if (written) lineBegun_ = buffer_[used - 1] != '\n';
    used_ = 0;  // on a failure too: the bytes are not written a second time
  }
  if (!written) Fail(ErrorWriteFailed, where);
}

void TextOutput::Close(CallSite where) {
  console_ = false;
  if (fd_ < 0) return;
  const int fd = fd_;
  bool failed = false;
  {
    EndingSignalsHeld held;
    // An orderly Close writes a line file's unfinished line as well; the destructor drops it.
    if (used_ > 0) failed = !WriteAllText(fd, buffer_.get(), used_);
    Forget();
    fd_ = -1;
  }
  if (::close(fd) != 0 && errno != EINTR) failed = true;
  if (failed) Fail(ErrorWriteFailed, where);
}

void TextOutput::Write(std::string_view text, CallSite where) {
  if (console_) {
    ConsoleWrite(text);
    return;
  }
  if (fd_ < 0) Fail(ErrorWriteFailed, where);
  // With 65000 bytes held, 600 more would make 65600, above 65536, so the 65000 go out first and
  // the 600 start an empty buffer. Text larger than the whole buffer goes straight to the file,
  // after the flush so that the order holds.
  if (used_ + text.size() > TextBufferBytes) {
    Flush(where);
    if (text.size() > TextBufferBytes) {
      EndingSignalsHeld held;
      if (!WriteAllText(fd_, text.data(), text.size())) Fail(ErrorWriteFailed, where);
      lineBegun_ = text.back() != '\n';
      return;
    }
  }
  const size_t used = used_;
  std::memcpy(buffer_.get() + used, text.data(), text.size());
  // Until this line a signal end goes by the old count, so bytes still being copied are left out
  // instead of written half made.
  used_ = used + text.size();
}

void TextOutput::WriteInt(int64_t value, int width, CallSite where) {
  char text[FieldCapacity];
  Write(IntegerField(value, width, text), where);
}

void TextOutput::WriteReal(double value, int width, int decimals, CallSite where) {
  Write(RealField(value, width, decimals), where);
}

void TextOutput::WriteLineEnd(CallSite where) {
  if (console_) {
    ConsoleWriteLineEnd();
    return;
  }
  Write("\r\n", where);
  if (!report_) Flush(where);
}

void TextOutput::WriteLine(std::string_view text, CallSite where) {
  Write(text, where);
  WriteLineEnd(where);
}

void TextOutput::WriteOutReportsAtSignal() {
  for (std::atomic<TextOutput*>& slot : openOutputs) {
    TextOutput* output = slot.load();
    if (output == nullptr) continue;
    if (!output->report_) {
      // The part of a line held back is dropped: a term line cut in its factors would read
      // as a finished one.
      output->EndBegunLine();
      continue;
    }
    const size_t used = output->used_;
    if (used > 0) WriteAllText(output->fd_, output->buffer_.get(), used);
  }
}

// --- WriterLock, WholeFile

WriterLock::~WriterLock() { Release(); }

WriterLock::Result WriterLock::Take(const std::string& name, Opening how, CallSite where) {
  Release();
  // O_EXCL makes the test for the file and its making one step, so of two runs that both find no
  // file, one gets it and the other Exists. O_RDWR is needed because a write lock wants a
  // descriptor open for writing.
  const int flags = O_RDWR | O_CLOEXEC | (how == CreateNew ? O_CREAT | O_EXCL : 0);
  const int fd = ::open(name.c_str(), flags, 0666);
  if (fd < 0) {
    if (how == CreateNew && errno == EEXIST) return Exists;
    FailFromErrno(name, where);
  }
  RefuseFolder(fd, where);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;  // l_start 0, l_len 0: the whole file, however long it grows
  if (fcntl(fd, F_OFD_SETLK, &whole) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EAGAIN || error == EACCES) return InUse;
    Fail(ErrorAccessDenied, where);
  }
  fd_ = fd;
  return Taken;
}

void WriterLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // the last descriptor of its open file description: the lock goes with it
  fd_ = -1;
}

namespace {

// The temporaries of whole files not committed yet, for the signal end.
constexpr int TemporarySlots = 8;
// These point into the temporary_ strings of the open WholeFile objects, so such a string must not
// change while it is listed.
std::atomic<const char*> openTemporaries[TemporarySlots];

}  // namespace

std::string TemporaryNameOf(const std::string& name) { return name + ".part"; }

WholeFile::~WholeFile() {
  if (!temporary_.empty()) Abandon();
}

bool WholeFile::Begin(const std::string& name, CallSite where) {
  if (!temporary_.empty()) Abandon();
  const std::string temporary = TemporaryNameOf(name);
  // Made or taken over under the lock: a NAME.part no run holds was left by a killed one.
  if (lock_.Take(temporary, WriterLock::CreateNew, where) == WriterLock::Exists &&
      lock_.Take(temporary, WriterLock::Existing, where) != WriterLock::Taken) {
    // temporary_ is still empty here, so the destructor does not remove the other run's file.
    return false;
  }
  // The first Take may make the file and then find that another run locked it between the open and
  // the lock. That InUse passes the test above and is caught here.
  if (!lock_.Held()) return false;
  name_ = name;
  temporary_ = temporary;
  for (std::atomic<const char*>& slot : openTemporaries) {
    const char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, temporary_.c_str())) break;
  }
  // Emptied under the lock, so no other run's bytes are lost, only those a killed run left. A
  // failure unwinds with temporary_ set, and the destructor then removes the file.
  if (ftruncate(lock_.Descriptor(), 0) != 0) FailFromErrno(temporary_, where);
  return true;
}

void WholeFile::Commit(CallSite where) {
  if (temporary_.empty()) Fail(ErrorWriteFailed, where);
  // What a writer gave the temporary is on the disk before the name points to it.
  if (fsync(lock_.Descriptor()) != 0) FailFromErrno(temporary_, where);
  {
    // After the rename NAME.part may be made again by another run, and a signal end that still
    // found it listed would remove that run's file.
    EndingSignalsHeld held;
    if (std::rename(temporary_.c_str(), name_.c_str()) != 0) FailFromErrno(name_, where);
    for (std::atomic<const char*>& slot : openTemporaries) {
      const char* self = temporary_.c_str();
      slot.compare_exchange_strong(self, nullptr);
    }
    temporary_.clear();
  }
  lock_.Release();
}

void WholeFile::Abandon() {
  EndingSignalsHeld held;
  for (std::atomic<const char*>& slot : openTemporaries) {
    const char* self = temporary_.c_str();
    slot.compare_exchange_strong(self, nullptr);
  }
  ::unlink(temporary_.c_str());
  temporary_.clear();
  // Released after the unlink: the other way round, another run could take over NAME.part and then
  // have it removed under it.
  lock_.Release();
}

void WholeFile::RemoveTemporariesAtSignal() {
  for (std::atomic<const char*>& slot : openTemporaries) {
    if (const char* name = slot.load()) ::unlink(name);
  }
}

// --- TextInput

bool IsRegularFile(const std::string& name) {
  struct stat info;
  return ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool LastByteIsLineEnd(const std::string& name, CallSite where) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) FailFromErrno(name, where);
  struct stat info;
  // The starting value is the answer for an empty file, where the size test skips the read; "abc"
  // gives false, "abc\r\n" true.
  char last = '\n';
  const bool read =
      fstat(fd, &info) == 0 && (info.st_size == 0 || pread(fd, &last, 1, info.st_size - 1) == 1);
  ::close(fd);
  if (!read) Fail(ErrorReadPastEnd, where);
  return last == '\n';
}

bool NamesOneFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

TextInput::~TextInput() {
  if (file_ != nullptr) std::fclose(file_);
}

void TextInput::Open(const std::string& name, CallSite where) {
  Close();
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) FailFromErrno(name, where);
  RefuseFolder(fd, where);
  // From here the stream owns the descriptor and fclose closes both; after a failed fdopen it must
  // be closed by hand.
  file_ = fdopen(fd, "rb");
  if (file_ == nullptr) {
    ::close(fd);
    Fail(ErrorTooManyOpenFiles, where);
  }
  name_ = name;
}

void TextInput::Close() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
}

void TextInput::Rewind(CallSite where) {
  if (file_ == nullptr) Fail(ErrorReadPastEnd, where);
  // rewind also clears the end-of-file and error marks, so reading can start over after ReadLine
  // has returned false.
  std::rewind(file_);
}

namespace {
size_t textLineCapacity = 255;
}  // namespace

void SetTextLineCapacity(size_t capacity) { textLineCapacity = capacity; }
size_t TextLineCapacity() { return textLineCapacity; }

bool TextInput::ReadLine(std::string& line, CallSite where) {
  return ReadLineUpTo(line, textLineCapacity, where);
}

bool TextInput::ReadLineUpTo(std::string& line, size_t capacity, CallSite where) {
  line.clear();
  if (file_ == nullptr) Fail(ErrorReadPastEnd, where);
  // Tells an empty line from the end: "\n" gives an empty line and true, a last line without LF
  // also gives true, and nothing left gives false.
  bool any = false;
  for (;;) {
    int c = std::getc(file_);
    if (c == EOF) {
      if (std::ferror(file_)) Fail(ErrorReadPastEnd, where);
      break;
    }
    any = true;
    if (c == '\n') break;
    // Characters past the limit are read and dropped, so the next call starts at the next line and
    // not inside this one.
    if (line.size() <= capacity) line.push_back(static_cast<char>(c));  // one more for a CR
  }
  // With capacity 5, "HELLO\r\n" is stored as six characters and loses its CR here; "HELLOW\r\n"
  // is stored as "HELLOW", without the CR, and is cut to "HELLO" below.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > capacity) line.resize(capacity);
  return any;
}
