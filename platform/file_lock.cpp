/*
 * Holds one lock per object as an open descriptor in fd_: Take drops the old lock first, even if
 * the new attempt then fails, and stores the descriptor once the lock and the path check have both
 * succeeded.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

FileLock::~FileLock() { Release(); }

FileLock::Result FileLock::Take(const std::string& path) {
  Release();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return Result::Failed;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    // close may set errno, which the caller reads after Failed.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return saved == EAGAIN || saved == EACCES ? Result::Busy : Result::Failed;
  }
  // The holder before us may have removed the file between our open and our lock.
  struct stat opened;
  struct stat named;
  if (fstat(fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0 || opened.st_dev != named.st_dev ||
      opened.st_ino != named.st_ino) {
    ::close(fd);
    errno = ENOENT;
    return Result::Failed;
  }
  fd_ = fd;
  return Result::Taken;
}

void FileLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}
