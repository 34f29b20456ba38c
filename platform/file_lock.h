#pragma once
// An exclusive lock on a file for as long as it is held: an open-file-description lock, so
// that two threads of one process exclude each other as two processes do, and a child that
// inherits the descriptor (a guardian) holds the lock on until it closes it too.
#include <string>

class FileLock {
 public:
  enum class Result { Taken, Busy, Failed };

  FileLock() = default;
  ~FileLock();  // Release()
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Opens (creating it when missing, mode 0644) and locks `path` without waiting. Busy when
  // another holder has it; Failed (errno kept) when the file cannot be opened or locked, or
  // when `path` no longer names the file locked (removed or replaced meanwhile).
  Result Take(const std::string& path);
  // The locked file's descriptor (-1 when none), to pass to a child that must hold it too.
  int Descriptor() const { return fd_; }
  void Release();

 private:
  int fd_ = -1;
};
