// The job file "aliquest.job" in the folder holds, a line each, "number N", "relations R" and
// "attempts A"; it is also the file the lock is on.
#include "factor/nfs/work_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/program_path.h"

namespace {

constexpr char JobFileName[] = "aliquest.job";

uint32_t Fnv1a(const std::string& text) {
  uint32_t hash = 2166136261u;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

// The value after "key " on a line of `text`; false when there is no such line.
bool ValueOf(const std::string& text, const std::string& key, std::string& value) {
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.rfind(key + " ", 0) == 0) {
      value = line.substr(key.size() + 1);
      return true;
    }
    at = end + 1;
  }
  return false;
}

uint64_t NumberOr0(const std::string& text) {
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

// CADO-NFS hands its paths to shells and to its own parameter files unquoted: a blank, a
// quote, $&;#()|\ and the like in the work folder's path end the job ("Client Launcher: DEAD",
// "Program run on server failed"). These characters were seen to work, and bytes past ASCII.
bool CadoCanWorkIn(const std::string& path) {
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || std::isalnum(byte) || std::strchr("/._-+,=:@%~", c) != nullptr) continue;
    return false;
  }
  return true;
}

}  // namespace

std::string NfsFolderName(const std::string& decimal) {
  char hash[9];
  std::snprintf(hash, sizeof hash, "%08x", Fnv1a(decimal));
  return "nfs-c" + std::to_string(decimal.size()) + "-" + decimal.substr(0, 8) + "-" + hash;
}

NfsWorkFolder::Opened NfsWorkFolder::Open(const std::string& base, const std::string& decimal,
                                          std::string& reason) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::absolute(base, error) / NfsFolderName(decimal);
  if (!error) std::filesystem::create_directories(folder, error);
  if (error) {
    reason = "cannot make the work folder " + folder.string() + ": " + error.message();
    return Opened::Failed;
  }
  path_ = folder.lexically_normal().string();
  const std::string jobFile = path_ + "/" + JobFileName;
  switch (lock_.Take(jobFile)) {
    case FileLock::Result::Taken: break;
    case FileLock::Result::Busy:
      reason = "work folder " + path_ + " is in use by another run";
      return Opened::Busy;
    case FileLock::Result::Failed:
      reason = "cannot lock " + jobFile + ": " + std::strerror(errno);
      return Opened::Failed;
  }
  if (!ReadJobFile(decimal, reason) || !MakeJobPath(reason)) {
    lock_.Release();
    return Opened::Failed;
  }
  return Opened::Ready;
}

// The link is named by the folder's own name and a hash of its whole path, so that each folder
// has its own and a resumed job is given the path it had. Only the holder of the folder's lock
// makes or replaces it.
bool NfsWorkFolder::MakeJobPath(std::string& reason) {
  jobPath_.clear();
  if (CadoCanWorkIn(path_)) return true;
  const std::string cache = CacheFolder();
  const std::filesystem::path links = std::filesystem::path(cache) / "nfs-links";
  char hash[9];
  std::snprintf(hash, sizeof hash, "%08x", Fnv1a(path_));
  const std::filesystem::path link = links / (std::filesystem::path(path_).filename().string() + "-" + hash);
  if (cache.empty() || cache[0] != '/' || !CadoCanWorkIn(link.string())) {
    reason = "CADO-NFS cannot work in " + path_ +
             " (its commands take no blank, quote or shell character in a path), nor through a link in the "
             "cache folder";
    return false;
  }
  std::error_code error;
  std::filesystem::create_directories(links, error);
  if (!error && std::filesystem::is_symlink(std::filesystem::symlink_status(link, error)) &&
      std::filesystem::read_symlink(link, error) == path_) {
    jobPath_ = link.string();
    return true;
  }
  error.clear();
  std::filesystem::remove(link, error);  // a link to another place, or what a crash left
  if (!error) std::filesystem::create_directory_symlink(path_, link, error);
  if (error) {
    reason =
        "cannot make the link " + link.string() + " to the work folder " + path_ + ": " + error.message();
    return false;
  }
  jobPath_ = link.string();
  return true;
}

bool NfsWorkFolder::ReadJobFile(const std::string& decimal, std::string& reason) {
  std::string text;
  char buffer[512];
  for (off_t at = 0;;) {
    const ssize_t got = pread(lock_.Descriptor(), buffer, sizeof buffer, at);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
    at += got;
  }
  std::string number;
  if (!ValueOf(text, "number", number)) {  // a new folder, or one whose first run wrote nothing yet
    number_ = decimal;
    if (Record(0, 0)) return true;
    reason = "cannot write the job file in " + path_;
    return false;
  }
  if (number != decimal) {
    reason = "work folder " + path_ + " holds the job of another number, " + number;
    return false;
  }
  std::string value;
  relationsWanted_ = ValueOf(text, "relations", value) ? NumberOr0(value) : 0;
  attempts_ = ValueOf(text, "attempts", value) ? static_cast<int>(NumberOr0(value)) : 0;
  number_ = decimal;
  return true;
}

bool NfsWorkFolder::Record(uint64_t relationsWanted, int attempts) {
  relationsWanted_ = relationsWanted;
  attempts_ = attempts;
  const std::string text = "number " + number_ + "\nrelations " + std::to_string(relationsWanted) +
                           "\nattempts " + std::to_string(attempts) + "\n";
  const int fd = lock_.Descriptor();
  return fd >= 0 && pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
         ftruncate(fd, static_cast<off_t>(text.size())) == 0;
}

void NfsWorkFolder::Empty() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
    if (entry.path().filename() == JobFileName) continue;
    std::filesystem::remove_all(entry.path(), error);
  }
}

void NfsWorkFolder::Remove() {
  std::error_code error;
  if (!jobPath_.empty()) std::filesystem::remove(jobPath_, error);  // the link, not what it names
  std::filesystem::remove_all(path_, error);
  lock_.Release();
}

bool NfsWorkFolder::Gone() const {
  struct stat held {};
  struct stat named {};
  const int fd = lock_.Descriptor();
  if (fd < 0 || fstat(fd, &held) != 0) return false;
  return held.st_nlink == 0 || ::stat((path_ + "/" + JobFileName).c_str(), &named) != 0 ||
         named.st_dev != held.st_dev || named.st_ino != held.st_ino;
}

void NfsWorkFolder::Abandon() {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path_ + "/" + JobFileName, error))) {
    if (!jobPath_.empty()) std::filesystem::remove(jobPath_, error);  // the link, not what it names
    std::filesystem::remove_all(path_, error);
  }
  lock_.Release();
}
