// The tails files: a heading, then entries of (key length, key, steps, target, end, check), all
// little-endian. An entry is appended whole by one write, so a reader that finds a partial one
// at the end has met a write in progress (or a killed writer) and reads it next time. The check
// is a CRC-32 of the heading and the entry's other bytes: a flipped bit, a cut or an edited
// entry, or one moved from a file of other settings, fails it, and the file is read no further.
#include "chain/tails_exchange.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/runtime_error.h"

TailsExchange* recordRunTailsExchange = nullptr;

namespace {

constexpr char Suffix[] = ".tails";
constexpr size_t MaxKey = 64;                     // a BigNumber's magnitude bytes
constexpr size_t EntryFixed = 1 + 4 + 4 + 1 + 4;  // key length, steps, target, end, check
constexpr int MaxSameNames = 1000;                // NAME.tails, NAME-2.tails, ...: past it, shared

void Put32(std::string& out, uint32_t v) {
  for (int b = 0; b < 4; ++b) out += static_cast<char>((v >> (8 * b)) & 0xFF);
}

uint32_t Get32(const unsigned char* p) {
  return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// CRC-32 (the polynomial of zlib and Ethernet, reflected), continued from `crc`: every burst of
// up to 32 flipped bits is caught.
uint32_t Crc32(uint32_t crc, const unsigned char* bytes, size_t size) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t Crc32(uint32_t crc, std::string_view bytes) {
  return Crc32(crc, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The write errors of a folder that has no room left (rather than a folder that is wrong).
bool OutOfRoom(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// Writes all of `bytes` at the file's end (a write the disk takes only part of is carried on,
// to learn why it stops); 0, or the error that stopped it.
int WriteWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// Best effort: a file that cannot be cut back keeps a cut entry, which readers wait on.
bool CutBack(int fd, off_t size) { return ftruncate(fd, size) == 0; }

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Parses whole entries of `bytes` from `at`, each checked against `headingCrc` (the CRC of
// the file's heading); gives each to `take`; returns where parsing stopped (before a partial
// entry), or npos for a damaged entry.
size_t ParseEntries(const std::string& bytes, size_t at, uint32_t headingCrc,
                    const std::function<void(const std::string&, const KnownTail&)>& take) {
  for (;;) {
    if (at == bytes.size()) return at;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    const size_t keyLength = p[0];
    if (keyLength < 2 || keyLength > MaxKey || keyLength % 2 != 0) return std::string::npos;
    if (bytes.size() - at < EntryFixed + keyLength) return at;
    const unsigned char* fixed = p + 1 + keyLength;
    if (Crc32(headingCrc, p, keyLength + 10) != Get32(fixed + 9)) return std::string::npos;
    const uint8_t end = fixed[8];
    if (end > static_cast<uint8_t>(TailEnd::Unresolved)) return std::string::npos;
    const KnownTail tail{Get32(fixed), static_cast<int32_t>(Get32(fixed + 4)), static_cast<TailEnd>(end)};
    if (take) take(bytes.substr(at + 1, keyLength), tail);
    at += EntryFixed + keyLength;
  }
}

// The bytes of the open file `fd` from `offset` to its end.
std::string ReadRest(int fd, uint64_t offset) {
  std::string bytes;
  char buffer[1 << 16];
  for (off_t at = static_cast<off_t>(offset);;) {
    const ssize_t n = pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  return bytes;
}

// The bytes of `path` from `offset` to its end (empty when it cannot be read).
std::string ReadRest(const std::string& path, uint64_t offset) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string bytes = ReadRest(fd, offset);
  close(fd);
  return bytes;
}

// Takes a write lock on the whole open file `fd` (an open-file-description lock, kept until
// the descriptor is closed); true only when another run holds one. A file system that has no
// locks counts as free.
bool HeldByAnother(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return false;
  return errno == EAGAIN || errno == EACCES;
}

}  // namespace

TailsExchange::TailsExchange(const std::string& folder, const std::string& name, const std::string& settings,
                             int64_t everyMs)
    : folder_(folder),
      heading_("aliquest tails\n" + settings + "\n"),
      headingCrc_(Crc32(0, heading_)),
      everyMs_(everyMs) {
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error) {
    if (!OutOfRoom(error.value())) Fail(ErrorPathNotFound);
    ownPath_ = (std::filesystem::path(folder_) / (name + Suffix)).string();
    StopPublishing(error.value());  // no folder to read either: the shard runs alone
    return;
  }
  // The own file is held by a lock while the run lasts: a shard of the same FILE name in
  // another folder (another machine) that shares the folder takes NAME-2.tails and so on, so
  // that neither cuts the other's file back nor appends under the other's heading, and each
  // reads the other's as it reads every file there. A file system without locks: NAME.tails.
  for (int k = 1;; ++k) {
    const std::string own = k == 1 ? name : name + "-" + std::to_string(k);
    ownPath_ = (std::filesystem::path(folder_) / (own + Suffix)).string();
    fd_ = open(ownPath_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      if (!OutOfRoom(errno)) Fail(ErrorAccessDenied);
      StopPublishing(errno);
      return;
    }
    if (HeldByAnother(fd_) && k < MaxSameNames) {
      close(fd_);
      fd_ = -1;
      continue;
    }
    break;
  }
  // Keep what a killed run of this shard learnt, up to its last whole entry.
  const std::string old = ReadRest(fd_, 0);
  size_t keep = 0;
  if (old.compare(0, heading_.size(), heading_) == 0) {
    std::vector<std::pair<std::string, KnownTail>> earlier;
    const size_t parsed =
        ParseEntries(old, heading_.size(), headingCrc_,
                     [&](const std::string& key, const KnownTail& tail) { earlier.emplace_back(key, tail); });
    if (parsed != std::string::npos) {
      keep = parsed;
      earlier_ = std::move(earlier);
    }
  }
  peers_[ownPath_].foreign = true;  // its earlier entries are given from earlier_, once
  if (ftruncate(fd_, static_cast<off_t>(keep)) != 0) {
    StopPublishing(errno);
    return;
  }
  if (keep == 0) {
    if (const int failed = WriteWhole(fd_, heading_); failed != 0) {
      unlink(ownPath_.c_str());  // it holds nothing
      StopPublishing(failed);
      return;
    }
  }
}

void TailsExchange::StopPublishing(int error) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  stopReason_ = std::strerror(error);
  stopToSay_ = true;
}

std::string TailsExchange::StopNotice() {
  const std::lock_guard lock(writeMutex_);
  if (!stopToSay_) return "";
  stopToSay_ = false;
  return "going on without publishing tails in " + folder_ + ": " + stopReason_;
}

TailsExchange::~TailsExchange() {
  if (fd_ >= 0) close(fd_);
}

void TailsExchange::Publish(const std::vector<std::pair<std::string, KnownTail>>& entries) {
  std::string bytes;
  for (const auto& [key, tail] : entries) {
    if (key.size() < 2 || key.size() > MaxKey) continue;
    const size_t start = bytes.size();
    bytes += static_cast<char>(key.size());
    bytes += key;
    Put32(bytes, tail.steps);
    Put32(bytes, static_cast<uint32_t>(tail.target));
    bytes += static_cast<char>(tail.end);
    Put32(bytes, Crc32(headingCrc_, std::string_view(bytes).substr(start)));
  }
  if (bytes.empty()) return;
  const std::lock_guard lock(writeMutex_);
  if (fd_ < 0) return;  // publishing stopped
  struct stat before {};
  const bool sized = fstat(fd_, &before) == 0;
  const int error = WriteWhole(fd_, bytes);
  if (error == 0) return;
  // The folder only saves time: a disk that fills stops the publishing, not the run. The part
  // of the write that went in is cut off, so that the file ends with a whole entry (a cut one
  // would only be taken for a write in progress).
  if (sized) CutBack(fd_, before.st_size);
  StopPublishing(error);
}

void TailsExchange::ReadFrom(const std::string& path, Peer& peer,
                             const std::function<void(const std::string&, const KnownTail&)>& take) {
  if (peer.foreign) return;
  std::string bytes = ReadRest(path, peer.offset);
  size_t at = 0;
  if (peer.offset == 0) {
    if (bytes.size() < heading_.size()) {
      if (heading_.compare(0, bytes.size(), bytes) != 0) peer.foreign = true;
      return;  // a heading still being written
    }
    if (bytes.compare(0, heading_.size(), heading_) != 0) {
      peer.foreign = true;
      return;
    }
    at = heading_.size();
  }
  const size_t parsed = ParseEntries(bytes, at, headingCrc_, take);
  if (parsed == std::string::npos) {
    peer.foreign = true;
    return;
  }
  peer.offset += parsed;
}

void TailsExchange::TakeIn(const std::function<void(const std::string&, const KnownTail&)>& take) {
  const int64_t now = NowMs();
  if (now < nextTakeIn_.load(std::memory_order_relaxed)) return;
  const std::unique_lock lock(takeMutex_, std::try_to_lock);
  if (!lock.owns_lock()) return;
  nextTakeIn_.store(now + everyMs_, std::memory_order_relaxed);
  for (const auto& [key, tail] : earlier_) take(key, tail);
  earlier_.clear();
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder_, error)) {
    const std::string path = item.path().string();
    if (path.size() < sizeof Suffix ||
        path.compare(path.size() - (sizeof Suffix - 1), sizeof Suffix - 1, Suffix) != 0) {
      continue;
    }
    ReadFrom(path, peers_[path], take);
  }
}
