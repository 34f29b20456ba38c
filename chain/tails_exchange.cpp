// The tails files: a heading, then entries of (key length, key, steps, target, end, check), all
// little-endian. An entry is appended whole by one write, so a reader that finds a partial one
// at the end has met a write in progress (or a killed writer) and reads it next time. The check
// is a CRC-32 of the heading and the entry's other bytes: a flipped bit, a cut or an edited
// entry, or one moved from a file of other settings, fails it, and the file is read no further.
#include "chain/tails_exchange.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string_view>

#include "platform/runtime_error.h"

TailsExchange* recordRunTailsExchange = nullptr;

namespace {

constexpr char Suffix[] = ".tails";
constexpr size_t MaxKey = 64;                     // a BigNumber's magnitude bytes
constexpr size_t EntryFixed = 1 + 4 + 4 + 1 + 4;  // key length, steps, target, end, check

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

// The bytes of `path` from `offset` to its end (empty when it cannot be read).
std::string ReadRest(const std::string& path, uint64_t offset) {
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[1 << 16];
  for (off_t at = static_cast<off_t>(offset);;) {
    const ssize_t n = pread(fd, buffer, sizeof buffer, at);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  close(fd);
  return bytes;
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
  if (error) Fail(ErrorPathNotFound);
  ownPath_ = (std::filesystem::path(folder_) / (name + Suffix)).string();
  // Keep what a killed run of this shard learnt, up to its last whole entry.
  const std::string old = ReadRest(ownPath_, 0);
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
  fd_ = open(ownPath_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) Fail(ErrorAccessDenied);
  if (ftruncate(fd_, static_cast<off_t>(keep)) != 0) Fail(ErrorWriteFailed);
  if (keep == 0 &&
      pwrite(fd_, heading_.data(), heading_.size(), 0) != static_cast<ssize_t>(heading_.size())) {
    Fail(ErrorWriteFailed);
  }
  close(fd_);
  fd_ = open(ownPath_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd_ < 0) Fail(ErrorAccessDenied);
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
  if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Fail(ErrorWriteFailed);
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
