// The side file of records found ahead of the one written next.
#include "records/records_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/runtime_error.h"
#include "records/record_file.h"

namespace {

constexpr char Magic[8] = {'A', 'Q', 'A', 'H', 'E', 'A', 'D', '1'};
constexpr size_t HeadingBytes = 16;
constexpr size_t EntryBytes = 12;

// A 32-bit mix of the words (the finaliser of MurmurHash3 over a running xor): a torn or foreign
// entry passes with a chance of 2^-32.
uint32_t Check(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ c * 0xC2B2AE3Du;
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

void Put32(unsigned char* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t Get32(const unsigned char* at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(at[i]) << (8 * i);
  return v;
}

std::vector<unsigned char> Heading(int32_t bound) {
  std::vector<unsigned char> bytes(HeadingBytes);
  std::memcpy(bytes.data(), Magic, sizeof Magic);
  Put32(bytes.data() + 8, static_cast<uint32_t>(bound));
  Put32(bytes.data() + 12, Check(0x41484541u, static_cast<uint32_t>(bound), 0));
  return bytes;
}

void AppendEntries(std::vector<unsigned char>& bytes, const AheadRecords& records, int32_t bound) {
  for (const auto& [n, value] : records) {
    unsigned char entry[EntryBytes];
    Put32(entry, static_cast<uint32_t>(n));
    Put32(entry + 4, static_cast<uint32_t>(value));
    Put32(entry + 8,
          Check(static_cast<uint32_t>(n), static_cast<uint32_t>(value), static_cast<uint32_t>(bound)));
    bytes.insert(bytes.end(), entry, entry + EntryBytes);
  }
}

// False when the bytes could not all be written (a full disk, a quota, a file-size limit).
bool WriteAll(int fd, const std::vector<unsigned char>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The whole file, or nothing when it cannot be read or is no regular file (a pipe or a device
// of that name is never waited on or read without end).
bool ReadWhole(const std::string& name, std::vector<unsigned char>& bytes) {
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    errno = EEXIST;  // there, and not ours
    return false;
  }
  unsigned char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  close(fd);
  return true;
}

// True when `bytes` begin with a side file's heading; `bound` is then the bound it names.
bool IsSideFile(const std::vector<unsigned char>& bytes, int32_t& bound) {
  if (bytes.size() < HeadingBytes || std::memcmp(bytes.data(), Magic, sizeof Magic) != 0) return false;
  bound = static_cast<int32_t>(Get32(bytes.data() + 8));
  return Get32(bytes.data() + 12) == Check(0x41484541u, static_cast<uint32_t>(bound), 0);
}

// True when `bytes` are the start of a side file's heading (an empty file too): what a run cut
// off before its heading was whole leaves, which holds no record.
bool IsCutHeading(const std::vector<unsigned char>& bytes) {
  return bytes.empty() || (bytes.size() < HeadingBytes &&
                           std::memcmp(bytes.data(), Magic, std::min(bytes.size(), sizeof Magic)) == 0);
}

// True when `name` is missing or a side file (which may then be replaced or removed).
bool OursOrMissing(const std::string& name) {
  std::vector<unsigned char> bytes;
  if (!ReadWhole(name, bytes)) return errno == ENOENT;
  int32_t bound = 0;
  return IsSideFile(bytes, bound) || IsCutHeading(bytes);
}

}  // namespace

std::string RecordsAheadName(const std::string& recordName) { return recordName + ".ahead"; }

RecordsAhead::~RecordsAhead() {
  if (fd_ >= 0) close(fd_);
}

bool RecordsAhead::Begin(int32_t bound) {
  name_ = RecordsAheadName(BoundRecordFileName());
  bound_ = bound;
  if (!OursOrMissing(name_)) return false;
  fd_ = open(name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) return false;  // a folder that takes no new file: the run goes on without
  entries_ = 0;
  if (!WriteAll(fd_, Heading(bound))) {
    Remove();
    return false;
  }
  return true;
}

void RecordsAhead::Append(const AheadRecords& records) {
  if (fd_ < 0 || records.empty()) return;
  std::vector<unsigned char> bytes;
  AppendEntries(bytes, records, bound_);
  // The side file only guards against a kill: the records stay in memory until the writing
  // reaches them, so a run whose disk fills goes on without it.
  if (!WriteAll(fd_, bytes)) {
    Remove();
    return;
  }
  entries_ += records.size();
}

void RecordsAhead::Rewrite(const AheadRecords& records) {
  if (fd_ < 0) return;
  const std::string part = name_ + ".part";
  const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;  // the old file stays, and grows
  std::vector<unsigned char> bytes = Heading(bound_);
  AppendEntries(bytes, records, bound_);
  if (!WriteAll(fd, bytes) || std::rename(part.c_str(), name_.c_str()) != 0) {
    close(fd);
    unlink(part.c_str());
    return;
  }
  close(fd_);
  fd_ = fd;
  entries_ = records.size();
}

void RecordsAhead::Remove() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  unlink(name_.c_str());
}

int64_t TakeInRecordsAhead() {
  const std::string name = RecordsAheadName(BoundRecordFileName());
  std::vector<unsigned char> bytes;
  if (!ReadWhole(name, bytes)) return 0;
  int32_t bound = 0;
  if (IsCutHeading(bytes)) {
    unlink(name.c_str());
    return 0;
  }
  if (!IsSideFile(bytes, bound)) return 0;  // not ours: left alone
  int64_t taken = 0;
  if (bound == ReadRecordAt(1)) {
    for (size_t at = HeadingBytes; at + EntryBytes <= bytes.size(); at += EntryBytes) {
      const uint32_t n = Get32(bytes.data() + at);
      const uint32_t value = Get32(bytes.data() + at + 4);
      if (Get32(bytes.data() + at + 8) != Check(n, value, static_cast<uint32_t>(bound))) break;
      const auto number = static_cast<int32_t>(n);
      const auto record = static_cast<int32_t>(value);
      if (number < 2 || number > bound || record < 0) break;
      if (ReadRecordAt(number) >= 0) continue;
      WriteRecord(record, number);
      ++taken;
    }
  }
  unlink(name.c_str());
  return taken;
}

void RemoveRecordsAhead(const std::string& recordName) {
  const std::string name = RecordsAheadName(recordName);
  std::vector<unsigned char> bytes;
  int32_t bound = 0;
  if (ReadWhole(name, bytes) && (IsSideFile(bytes, bound) || IsCutHeading(bytes))) unlink(name.c_str());
}
