// The --merge road: shards checked against each other, then one record file written.
#include "records/shard_merge.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "platform/files.h"
#include "records/record_file.h"
#include "records/shard_file.h"

namespace {

struct Shard {
  std::string name;
  ShardDescription description;
};

std::string Range(const Shard& shard) {
  return std::to_string(shard.description.low) + ".." + std::to_string(shard.description.high);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool Exists(const std::string& name) {
  struct stat status {};
  return lstat(name.c_str(), &status) == 0;
}

constexpr size_t BlockRecords = 1 << 16;

// Calls `visit(n, records, count)` for the records first..last of `file`, block by block.
void ForEachBlock(RecordIo& file, int64_t first, int64_t last,
                  const std::function<void(int64_t, const int32_t*, size_t)>& visit) {
  std::vector<int32_t> block(BlockRecords);
  file.Seek(first);
  for (int64_t n = first; n <= last;) {
    const size_t count = static_cast<size_t>(std::min<int64_t>(BlockRecords, last - n + 1));
    file.ReadBlock(block.data(), count);
    visit(n, block.data(), count);
    n += static_cast<int64_t>(count);
  }
}

// The first number of the shard's own range without a record, or 0.
int64_t FirstUnprocessed(const Shard& shard) {
  RecordIo file;
  file.Open(shard.name);
  int64_t found = 0;
  ForEachBlock(file, shard.description.low, shard.description.high,
               [&](int64_t n, const int32_t* records, size_t count) {
                 for (size_t i = 0; i < count && found == 0; ++i) {
                   if (records[i] < 0) found = n + static_cast<int64_t>(i);
                 }
               });
  return found;
}

// The first number of `owner`'s range that `other` holds with a record unlike the owner's.
std::string Disagreement(const Shard& other, const Shard& owner) {
  RecordIo theirs;
  RecordIo mine;
  theirs.Open(other.name);
  mine.Open(owner.name);
  const int64_t last = std::min(owner.description.high, other.description.high);
  std::vector<int32_t> own(BlockRecords);
  std::string reason;
  mine.Seek(owner.description.low);
  ForEachBlock(theirs, owner.description.low, last, [&](int64_t n, const int32_t* records, size_t count) {
    mine.ReadBlock(own.data(), count);
    for (size_t i = 0; i < count && reason.empty(); ++i) {
      if (records[i] >= 0 && records[i] != own[i]) {
        reason = other.name + " and " + owner.name + " disagree on " +
                 std::to_string(n + static_cast<int64_t>(i)) + " (" + std::to_string(records[i]) + " and " +
                 std::to_string(own[i]) + ")";
      }
    }
  });
  return reason;
}

}  // namespace

std::string MergeShards(const std::string& out, const std::vector<std::string>& names) {
  if (names.empty()) return "no shards to merge";
  for (const std::string& name : names) {
    if (name == out || SameFile(name, out)) return out + " is one of the shards";
  }
  if (Exists(out)) return out + " exists";

  std::vector<Shard> shards;
  for (const std::string& name : names) {
    Shard shard{name, {}};
    std::string reason;
    if (!ReadShardDescription(ShardDescriptionName(name), shard.description, reason)) return reason;
    if (!shards.empty()) {
      const std::string difference = ShardDifference(shards.front().description, shard.description);
      if (!difference.empty()) {
        return name + " and " + shards.front().name + " differ in " + difference;
      }
    }
    RecordIo file;
    file.Open(name);
    const int64_t count = file.Count();
    if (count != int64_t{shard.description.high} + 1 ||
        (file.Seek(1), file.Read()) != shard.description.high) {
      return name + " does not hold the records 0.." + std::to_string(shard.description.high) +
             " of its range";
    }
    shards.push_back(std::move(shard));
  }

  std::stable_sort(shards.begin(), shards.end(),
                   [](const Shard& a, const Shard& b) { return a.description.low < b.description.low; });
  int64_t covered = 1;  // every number up to here lies in a shard
  const Shard* previous = nullptr;
  for (const Shard& shard : shards) {
    if (shard.description.low <= covered && previous != nullptr) {
      return previous->name + " (" + Range(*previous) + ") and " + shard.name + " (" + Range(shard) +
             ") overlap";
    }
    if (shard.description.low > covered + 1) {
      return "the numbers " + std::to_string(covered + 1) + ".." + std::to_string(shard.description.low - 1) +
             " are in no shard";
    }
    covered = shard.description.high;
    previous = &shard;
  }

  for (const Shard& shard : shards) {
    if (const int64_t n = FirstUnprocessed(shard); n != 0) {
      return std::to_string(n) + " is not processed in " + shard.name;
    }
  }
  // A shard's chains run below its range; what it wrote there must be what the owner wrote.
  for (size_t i = 1; i < shards.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (std::string reason = Disagreement(shards[i], shards[j]); !reason.empty()) return reason;
    }
  }

  // Written whole or not at all, by one merge at a time: a failure leaves no OUT, and the same
  // merge works once there is room.
  WholeFile whole;
  if (!whole.Begin(out)) return InUseText(out);
  if (Exists(out)) return out + " exists";  // made meanwhile by a merge that ended
  RecordIo merged;
  merged.Create(whole.TemporaryName());
  const int32_t header[2] = {2, shards.back().description.high};
  merged.WriteBlock(header, 2);
  for (const Shard& shard : shards) {
    RecordIo file;
    file.Open(shard.name);
    ForEachBlock(file, shard.description.low, shard.description.high,
                 [&](int64_t, const int32_t* records, size_t count) { merged.WriteBlock(records, count); });
  }
  merged.Close();
  whole.Commit();
  return "";
}
