#include "tests/support/shared_fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

// Size, modification time and inode of a file, as a word for a file name; "" when it cannot be
// read.
std::string Identity(const char* path) {
  struct stat status {};
  if (stat(path, &status) != 0) return "";
  return std::to_string(status.st_size) + '.' + std::to_string(status.st_mtim.tv_sec) + '.' +
         std::to_string(status.st_mtim.tv_nsec) + '.' + std::to_string(status.st_ino);
}

std::optional<std::string> ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteWhole(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

// Holds an exclusive lock on a file for its lifetime (closed on exec: the programs a fixture
// runs do not keep it).
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& path)
      : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~FileLock() {
    if (fd_ >= 0) close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace

std::optional<std::string> SharedFixture(const std::string& name,
                                         const std::function<std::optional<std::string>()>& make) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::string testProgram = Identity("/proc/self/exe");
  const std::string programUnderTest = Identity(ALIQUEST_BINARY);
  if (error || testProgram.empty() || programUnderTest.empty()) return make();
  const std::filesystem::path folder = self.parent_path() / "fixtures";
  std::filesystem::create_directories(folder, error);
  if (error) return make();

  const FileLock lock(folder / (name + ".lock"));
  if (!lock.held()) return make();
  const std::string prefix = name + '@';
  const std::filesystem::path kept = folder / (prefix + testProgram + '-' + programUnderTest);
  if (std::optional<std::string> bytes = ReadWhole(kept)) return bytes;

  std::optional<std::string> bytes = make();
  if (!bytes) return bytes;
  // Those of earlier builds go; the new one is written whole under another name, then renamed.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string file = entry.path().filename().string();
    if (file.starts_with(prefix)) std::filesystem::remove(entry.path(), error);
  }
  const std::filesystem::path part = folder / (prefix + "part-" + std::to_string(getpid()));
  if (WriteWhole(part, *bytes)) std::filesystem::rename(part, kept, error);
  return bytes;
}
