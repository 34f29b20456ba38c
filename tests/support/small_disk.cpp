/*
 * Mounts a small tmpfs and fills it to a chosen room; a failed mount is kept as a reason, and the
 * destructor unmounts only what was mounted.
 */
#include "tests/support/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

SmallDisk::SmallDisk(const std::filesystem::path& at, size_t bytes, int inodes) : path_(at) {
  std::error_code error;
  std::filesystem::create_directories(at, error);
  std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (inodes > 0) options += ",nr_inodes=" + std::to_string(inodes);
  // A folder that could not be made shows up here as a failed mount.
  if (mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    reason_ = std::string("cannot mount a small tmpfs here: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
}

size_t SmallDisk::Room() const {
  struct statvfs disk {};
  if (statvfs(path_.c_str(), &disk) != 0) return 0;
  return static_cast<size_t>(disk.f_bavail) * disk.f_frsize;
}

size_t SmallDisk::FillLeaving(size_t roomBytes) const {
  const int fd = open((path_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return Room();
  const std::vector<char> page(4096, 'f');
  // Room is measured anew after each write because tmpfs takes whole pages: with 4096-byte pages,
  // 12288 free and 5000 to leave, writes of 4096 and 3192 end at 4096.
  for (size_t room = Room(); room > roomBytes; room = Room()) {
    const size_t size = std::min(page.size(), room - roomBytes);
    if (write(fd, page.data(), size) <= 0) break;
  }
  close(fd);
  return Room();
}
