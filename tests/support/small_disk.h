#pragma once
// A file system of a few pages of its own (a tmpfs) mounted on a folder and filled to a given
// room, for runs that meet a full disk. Mounting needs CAP_SYS_ADMIN; without it the disk is
// not there and `Reason()` says why (the test skips).
#include <cstddef>
#include <filesystem>
#include <string>

class SmallDisk {
 public:
  // Mounts a tmpfs of `bytes` (whole pages) and, unless 0, of `inodes` files and folders in
  // all (its own folder is one) on `at`, made when missing.
  SmallDisk(const std::filesystem::path& at, size_t bytes, int inodes = 0);
  ~SmallDisk();  // unmounts it with all it holds
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Reason() const { return reason_; }
  const std::filesystem::path& path() const { return path_; }
  // Writes a filler file (one file) until at most `roomBytes` stay free; returns the room left.
  size_t FillLeaving(size_t roomBytes) const;
  size_t Room() const;

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
  std::string reason_;
};
