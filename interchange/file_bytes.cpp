// Whole-file reads and writes over POSIX descriptors.
#include "interchange/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/files.h"
#include "platform/runtime_error.h"

namespace {

void WriteAll(int fd, std::string_view bytes, CallSite where) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(ErrorWriteFailed, where);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

bool ReadFileBytes(const std::string& name, size_t limit, std::string& bytes, CallSite where) {
  bytes.clear();
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(DosErrorFromErrno(errno, name), where);
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    Fail(ErrorAccessDenied, where);
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      Fail(DosErrorFromErrno(error, name), where);
    }
    if (n == 0) break;
    // A device without an end, or a file that is no chain at all, stops here.
    if (bytes.size() + static_cast<size_t>(n) > limit) {
      ::close(fd);
      bytes.clear();
      return false;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

void WriteFileBytes(const std::string& name, std::string_view bytes, CallSite where) {
  // A pipe or a device (also through a link: /dev/stdout) is written into as a stream: a file
  // renamed over it would take the place of the device. A folder fails to open (error 5).
  if (PathExists(name) && !IsRegularFile(name)) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) Fail(DosErrorFromErrno(errno, name), where);
    WriteAll(fd, bytes, where);
    if (::close(fd) != 0) Fail(ErrorWriteFailed, where);
    return;
  }
  // Whole or not at all: a full disk leaves `name` as it was, and no temporary.
  WholeFile whole;
  if (!whole.Begin(name, where)) Fail(ErrorAccessDenied, where);  // another run writes it now
  const std::string& temporary = whole.TemporaryName();
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) Fail(DosErrorFromErrno(errno, temporary), where);
  WriteAll(fd, bytes, where);  // on a failure the descriptor goes with the process
  if (::close(fd) != 0) Fail(ErrorWriteFailed, where);
  whole.Commit(where);
}

void WriteStandardOutput(std::string_view bytes, CallSite where) {
  std::fflush(stdout);  // whatever stdio holds goes first
  WriteAll(STDOUT_FILENO, bytes, where);
}

bool PathExists(const std::string& name) {
  struct stat info;
  return ::lstat(name.c_str(), &info) == 0;
}
