// --shard and --merge: their words, their refusals, and the run of one shard.
#include "app/shard_roads.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "chain/chain_commands.h"
#include "console/console_primitives.h"
#include "console/display_guard.h"
#include "console/parameters.h"
#include "console/prompts.h"
#include "factor/factorise.h"
#include "platform/console.h"
#include "records/record_file.h"
#include "records/shard_file.h"
#include "records/shard_merge.h"

namespace {

constexpr int ExitUsage = 64;
constexpr int ExitData = 65;

int Refuse(int code, const std::string& reason, const char* usage) {
  std::fprintf(stderr, "aliquest: %s\n", reason.c_str());
  if (code == ExitUsage) std::fputs(usage, stderr);
  return code;
}

bool ParseStart(const std::string& word, int32_t& value) {
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  return !word.empty() && error == std::errc() && stop == end;
}

}  // namespace

int ShardRoad(const std::vector<std::string>& words, const std::string& version, const char* usage) {
  if (words.size() != 3) return Refuse(ExitUsage, "--shard needs FILE LO HI", usage);
  ShardDescription shard;
  if (!ParseStart(words[1], shard.low) || !ParseStart(words[2], shard.high)) {
    return Refuse(ExitUsage, "--shard: LO and HI must be numbers below 2^31", usage);
  }
  if (shard.low < 2 || shard.high < shard.low) {
    return Refuse(ExitUsage, "--shard: the range must satisfy 2 <= LO <= HI", usage);
  }
  shard.parameters = parameters;
  shard.effort = 0;  // the record run factors with rho alone
  shard.version = version;
  const std::string& name = words[0];
  if (const std::string reason = PrepareShard(name, shard); !reason.empty()) {
    return Refuse(ExitData, reason, usage);
  }
  InitConsoleSettings();
  if (!StartDisplayGuard()) return 0;
  ScreenWriteLine(" ");
  BindRecordFile(name);
  BuildRecordsFrom(shard.low);
  DisplayGuardExitStep();
  return 0;
}

int MergeRoad(const std::vector<std::string>& words, const char* usage) {
  if (words.size() < 2) return Refuse(ExitUsage, "--merge needs OUT and at least one SHARD", usage);
  const std::vector<std::string> shards(words.begin() + 1, words.end());
  if (const std::string reason = MergeShards(words[0], shards); !reason.empty()) {
    return Refuse(ExitData, reason, usage);
  }
  return 0;
}
