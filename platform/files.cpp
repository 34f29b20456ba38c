// Record files straight through a descriptor, text files through stdio flushed per line.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/console.h"
#include "platform/runtime_error.h"

namespace {

[[noreturn]] void FailFromErrno(const std::string& name, CallSite where) {
  Fail(DosErrorFromErrno(errno, name), where);
}

// An open that refuses folders the way DOS does (access denied).
void RefuseFolder(int fd, CallSite where) {
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    Fail(ErrorAccessDenied, where);
  }
}

void EncodeRecord(int32_t value, unsigned char* bytes) {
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
}

void RecordIo::Create(const std::string& name, CallSite where) {
  Close(where);
  int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) FailFromErrno(name, where);
  RefuseFolder(fd, where);
  fd_ = fd;
  position_ = 0;
  name_ = name;
}

void RecordIo::Close(CallSite where) {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) Fail(ErrorWriteFailed, where);
}

void RecordIo::Seek(int64_t record, CallSite where) {
  if (fd_ < 0 || record < 0) Fail(ErrorReadPastEnd, where);
  position_ = record;
}

int64_t RecordIo::Count(CallSite where) {
  struct stat info;
  if (fd_ < 0 || fstat(fd_, &info) != 0) Fail(ErrorReadPastEnd, where);
  return static_cast<int64_t>(info.st_size) / 4;
}

int32_t RecordIo::Read(CallSite where) {
  if (fd_ < 0) Fail(ErrorReadPastEnd, where);
  unsigned char bytes[4];
  ReadAllAt(fd_, bytes, 4, static_cast<off_t>(position_ * 4), where);
  ++position_;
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

TextOutput::~TextOutput() {
  if (file_ != nullptr) std::fclose(file_);
}

namespace {

std::FILE* OpenTextFile(const std::string& name, int flags, CallSite where) {
  int fd = ::open(name.c_str(), flags | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) FailFromErrno(name, where);
  RefuseFolder(fd, where);
  std::FILE* file = fdopen(fd, (flags & O_APPEND) != 0 ? "ab" : "wb");
  if (file == nullptr) {
    ::close(fd);
    Fail(ErrorTooManyOpenFiles, where);
  }
  return file;
}

}  // namespace

void TextOutput::CreateFile(const std::string& name, CallSite where) {
  Close(where);
  file_ = OpenTextFile(name, O_CREAT | O_TRUNC, where);
  name_ = name;
}

void TextOutput::AppendFile(const std::string& name, CallSite where) {
  Close(where);
  file_ = OpenTextFile(name, O_APPEND, where);  // the file must exist, as a DOS append wants
  name_ = name;
}

void TextOutput::OpenConsole() {
  Close();
  console_ = true;
}

void TextOutput::Close(CallSite where) {
  console_ = false;
  if (file_ == nullptr) return;
  std::FILE* file = file_;
  file_ = nullptr;
  bool failed = std::fflush(file) != 0 || std::ferror(file) != 0;
  if (std::fclose(file) != 0) failed = true;
  if (failed) Fail(ErrorWriteFailed, where);
}

void TextOutput::Write(std::string_view text, CallSite where) {
  if (console_) {
    ConsoleWrite(text);
  } else if (file_ != nullptr) {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size())
      Fail(ErrorWriteFailed, where);
  } else {
    Fail(ErrorWriteFailed, where);
  }
}

void TextOutput::WriteInt(int64_t value, int width, CallSite where) {
  char digits[300];
  std::snprintf(digits, sizeof digits, "%*lld", std::clamp(width, 0, 255),
                static_cast<long long>(value));
  Write(digits, where);
}

void TextOutput::WriteReal(double value, int width, int decimals, CallSite where) {
  width = std::clamp(width, 0, 255);
  decimals = std::clamp(decimals, 0, 60);
  int size = std::snprintf(nullptr, 0, "%*.*f", width, decimals, value);
  if (size <= 0) return;
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%*.*f", width, decimals, value);
  text.resize(static_cast<size_t>(size));
  Write(text, where);
}

void TextOutput::WriteLineEnd(CallSite where) {
  if (console_) {
    ConsoleWriteLineEnd();
    return;
  }
  Write("\r\n", where);
  if (std::fflush(file_) != 0) Fail(ErrorWriteFailed, where);
}

void TextOutput::WriteLine(std::string_view text, CallSite where) {
  Write(text, where);
  WriteLineEnd(where);
}

// --- TextInput

TextInput::~TextInput() {
  if (file_ != nullptr) std::fclose(file_);
}

void TextInput::Open(const std::string& name, CallSite where) {
  Close();
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) FailFromErrno(name, where);
  RefuseFolder(fd, where);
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
  std::rewind(file_);
}

bool TextInput::ReadLine(std::string& line, CallSite where) {
  line.clear();
  if (file_ == nullptr) Fail(ErrorReadPastEnd, where);
  bool any = false;
  for (;;) {
    int c = std::getc(file_);
    if (c == EOF) {
      if (std::ferror(file_)) Fail(ErrorReadPastEnd, where);
      break;
    }
    any = true;
    if (c == '\n') break;
    if (line.size() < 256) line.push_back(static_cast<char>(c));  // one more for a CR
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > 255) line.resize(255);
  return any;
}
