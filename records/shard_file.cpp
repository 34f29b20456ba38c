// The shard description beside a shard's record file, and making or resuming a shard.
#include "records/shard_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "bignum/big_number.h"
#include "console/prompts.h"
#include "platform/files.h"
#include "platform/runtime_error.h"
#include "records/record_file.h"
#include "records/records_ahead.h"

namespace {

constexpr std::string_view Heading = "aliquest shard";

// The settings in the order they are written, after the range: the eight parameters, the
// effort, the size below which every method is used and the terms' limit, all that two shards
// must share to be merged.
constexpr const char* settingKeys[] = {"seedCount",      "initialShift", "initialValue",  "gcdPeriod",
                                       "chainfileSaved", "saveInterval", "startCounting", "shiftBound",
                                       "effort",         "resolveBelow", "bits"};
constexpr int SettingCount = sizeof settingKeys / sizeof settingKeys[0];

int64_t SettingValue(const ShardDescription& s, int k) {
  const Parameters& p = s.parameters;
  switch (k) {
    case 0: return p.seedCount;
    case 1: return p.initialShift;
    case 2: return p.initialValue;
    case 3: return p.gcdPeriod;
    case 4: return p.chainfileSaved;
    case 5: return p.saveInterval;
    case 6: return p.startCounting;
    case 7: return p.shiftBound;
    case 8: return s.effort;
    case 9: return s.resolveBelow;
    default: return s.bits;
  }
}

constexpr int ResolveBelowKey = 9;
constexpr int BitsKey = 10;

// Sets setting k to v; false when v is outside the setting's type.
bool SetSetting(ShardDescription& s, int k, int64_t v) {
  Parameters& p = s.parameters;
  if (k == BitsKey) {
    if (v < 512 || v > MaxBigNumberBits || v % 64 != 0) return false;
    s.bits = static_cast<int>(v);
    return true;
  }
  if (k == 6 || k == 8 || k == 9) {
    if (v < (k == 6 ? INT32_MIN : 0) || v > INT32_MAX) return false;
    if (k == 6)
      p.startCounting = static_cast<int32_t>(v);
    else if (k == 8)
      s.effort = static_cast<int>(v);
    else
      s.resolveBelow = static_cast<int>(v);
    return true;
  }
  if (v < 0 || v > UINT16_MAX) return false;
  uint16_t* const fields[] = {&p.seedCount,      &p.initialShift, &p.initialValue, &p.gcdPeriod,
                              &p.chainfileSaved, &p.saveInterval, nullptr,         &p.shiftBound};
  *fields[k] = static_cast<uint16_t>(v);
  return true;
}

// Every setting is written but resolveBelow 0 and bits 512, which stay out so that a run without
// the second look or --bits is described as before they existed (a missing line reads as 0 and
// 512).
bool Written(const ShardDescription& s, int k) {
  if (k == ResolveBelowKey) return s.resolveBelow != 0;
  if (k == BitsKey) return s.bits != 512;
  return true;
}

bool ParseInteger(std::string_view text, int64_t& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && !text.empty();
}

}  // namespace

std::string ShardDescriptionName(const std::string& recordName) { return recordName + ".shard"; }

std::string ShardSettingsText(const ShardDescription& shard) {
  std::string text;
  for (int k = 0; k < SettingCount; ++k) {
    if (!Written(shard, k)) continue;
    text += std::string(settingKeys[k]) + " " + std::to_string(SettingValue(shard, k)) + "\n";
  }
  return text + "version " + shard.version + "\n";
}

void WriteShardDescription(const std::string& name, const ShardDescription& shard) {
  WholeFile whole;
  if (!whole.Begin(name)) Fail(ErrorAccessDenied);  // only the shard's writer writes it
  TextOutput out;
  out.CreateFile(whole.TemporaryName());
  out.WriteLine(Heading);
  out.WriteLine("low " + std::to_string(shard.low));
  out.WriteLine("high " + std::to_string(shard.high));
  for (int k = 0; k < SettingCount; ++k) {
    if (Written(shard, k))
      out.WriteLine(std::string(settingKeys[k]) + " " + std::to_string(SettingValue(shard, k)));
  }
  out.WriteLine("version " + shard.version);
  out.Close();
  whole.Commit();
}

bool ReadShardDescription(const std::string& name, ShardDescription& shard, std::string& reason) {
  if (!FileExists(name)) {
    reason = name + " is missing";
    return false;
  }
  TextInput in;
  in.Open(name);
  std::string line;
  const auto refuse = [&](const std::string& why) {
    reason = name + " is not a shard description: " + why;
    return false;
  };
  if (!in.ReadLine(line) || line != Heading) return refuse("it does not begin \"aliquest shard\"");
  shard.resolveBelow = 0;
  shard.bits = 512;
  // Every key once, in the order written.
  std::vector<std::string> keys{"low", "high"};
  for (const char* key : settingKeys) keys.emplace_back(key);
  keys.emplace_back("version");
  bool lineRead = false;  // the line read is still to be matched (after an absent optional key)
  int lineNumber = 1;
  for (size_t k = 0; k < keys.size(); ++k) {
    // Descriptions made before the second look had no resolveBelow line: their runs had none;
    // a run without --bits has no bits line.
    const bool optional = keys[k] == "resolveBelow" || keys[k] == "bits";
    if (!lineRead) {
      if (!in.ReadLine(line)) {
        if (optional) continue;
        return refuse("no " + keys[k] + " line");
      }
      ++lineNumber;
    }
    lineRead = false;
    const size_t blank = line.find(' ');
    if (optional && line.substr(0, blank) != keys[k]) {
      lineRead = true;
      continue;
    }
    if (blank == std::string::npos || line.substr(0, blank) != keys[k]) {
      return refuse("line " + std::to_string(lineNumber) + " is not the " + keys[k] + " line");
    }
    const std::string_view value = std::string_view(line).substr(blank + 1);
    if (keys[k] == "version") {
      shard.version = std::string(value);
      continue;
    }
    int64_t number = 0;
    const bool fits =
        ParseInteger(value, number) &&
        (k >= 2 ? SetSetting(shard, static_cast<int>(k) - 2, number) : number >= 2 && number <= INT32_MAX);
    if (!fits) return refuse("the " + keys[k] + " value \"" + std::string(value) + "\" is not valid");
    if (k == 0) shard.low = static_cast<int32_t>(number);
    if (k == 1) shard.high = static_cast<int32_t>(number);
  }
  if (in.ReadLine(line)) return refuse("it goes on after the version line");
  if (shard.high < shard.low) return refuse("high is below low");
  return true;
}

std::string ShardDifference(const ShardDescription& a, const ShardDescription& b) {
  for (int k = 0; k < SettingCount; ++k) {
    if (SettingValue(a, k) != SettingValue(b, k)) return settingKeys[k];
  }
  return a.version == b.version ? "" : "version";
}

namespace {

// The header (record 0 says every number below low is another shard's: the run starts at
// low), then NotProcessed from record `from` to the bound.
void FillShard(RecordIo& file, const ShardDescription& shard, int64_t from) {
  const int32_t header[2] = {shard.low - 1, shard.high};
  file.Seek(0);
  file.WriteBlock(header, 2);
  const std::vector<int32_t> run(1 << 16, NotProcessed);
  file.Seek(std::max<int64_t>(from, 2));
  for (int64_t n = std::max<int64_t>(from, 2); n <= shard.high;) {
    const size_t count = static_cast<size_t>(std::min<int64_t>(run.size(), shard.high - n + 1));
    file.WriteBlock(run.data(), count);
    n += static_cast<int64_t>(count);
  }
}

// True when the `count` records of `file` are a start of what FillShard writes: a making that
// was cut short, with no chain run yet.
bool IsCutMaking(RecordIo& file, const ShardDescription& shard, int64_t count) {
  const int32_t header[2] = {shard.low - 1, shard.high};
  std::vector<int32_t> records(static_cast<size_t>(count));
  file.Seek(0);
  file.ReadBlock(records.data(), records.size());
  for (int64_t n = 0; n < count; ++n) {
    if (records[static_cast<size_t>(n)] != (n < 2 ? header[n] : NotProcessed)) return false;
  }
  return true;
}

}  // namespace

std::string PrepareShard(const std::string& recordName, const ShardDescription& wanted,
                         RecordFileWriter& writer) {
  const std::string descriptionName = ShardDescriptionName(recordName);
  // A device or a pipe would take the records and keep none (/dev/zero reads as a file of
  // bound 0, so the run "ends" at once); a folder cannot be opened.
  struct stat named;
  if (::stat(recordName.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
    return recordName + " is not a regular file";
  }
  // Made here exclusively and locked before anything is written, so two commands never both
  // make it; an existing one is taken only when no other run writes it.
  WriterLock::Result made = writer.Take(recordName, WriterLock::CreateNew);
  const bool created = made == WriterLock::Taken;
  if (made == WriterLock::Exists) made = writer.Take(recordName);
  if (made != WriterLock::Taken) return InUseText(recordName);
  RecordIo file;
  file.Open(recordName);
  // Empty without a description: a making killed before it wrote anything.
  if (created || (file.Count() == 0 && !FileExists(descriptionName))) {
    WriteShardDescription(descriptionName, wanted);
    ::unlink(TemporaryNameOf(recordName).c_str());  // what an older making left
    RemoveRecordsAhead(recordName);
    FillShard(file, wanted, 0);
    file.Close();
    return "";
  }
  ShardDescription described;
  std::string reason;
  if (!ReadShardDescription(descriptionName, described, reason)) {
    return recordName + " exists but is no shard: " + reason;
  }
  if (described.low != wanted.low || described.high != wanted.high) {
    return recordName + " is the shard of " + std::to_string(described.low) + ".." +
           std::to_string(described.high) + ", not of " + std::to_string(wanted.low) + ".." +
           std::to_string(wanted.high);
  }
  const std::string difference = ShardDifference(described, wanted);
  if (!difference.empty()) {
    return recordName + " was made with another " + difference + " (see " + descriptionName + ")";
  }
  const int64_t count = file.Count();
  const int64_t whole = int64_t{wanted.high} + 1;
  // A making killed halfway is finished: nothing but NotProcessed was written yet.
  if (count < whole && IsCutMaking(file, wanted, count)) FillShard(file, wanted, count);
  if (file.Count() != whole) {
    return recordName + " does not hold the records 0.." + std::to_string(wanted.high);
  }
  return "";
}
