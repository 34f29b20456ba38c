// --shard and --merge: their operands, their refusals, and the run of one shard.
#include "app/shard_roads.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "chain/chain_commands.h"
#include "chain/tails_exchange.h"
#include "console/console_primitives.h"
#include "console/display_guard.h"
#include "console/parameters.h"
#include "platform/console.h"
#include "records/record_file.h"
#include "records/shard_file.h"
#include "records/shard_merge.h"

namespace {

int Refuse(const std::string& reason) {
  std::fprintf(stderr, "aliquest: %s\n", reason.c_str());
  return ExitDataError;
}

bool ParseStart(const std::string& word, int32_t& value) {
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  return !word.empty() && error == std::errc() && stop == end;
}

}  // namespace

int ShardAction(const CommandLine& line) {
  const std::vector<std::string>& words = line.operands;
  if (words.size() != 3) return UsageError("--shard needs FILE LO HI");
  ShardDescription shard;
  if (!ParseStart(words[1], shard.low) || !ParseStart(words[2], shard.high)) {
    return UsageError("--shard: LO and HI must be whole numbers below 2^31");
  }
  if (shard.low < 2 || shard.high < shard.low) {
    return UsageError("--shard: the range must satisfy 2 <= LO <= HI");
  }
  shard.parameters = parameters;
  shard.effort = line.settings.effortDigits;  // the threads change no target: not recorded
  // As the run uses it: with no effort there is no second look.
  shard.resolveBelow = shard.effort > 0 ? line.settings.resolveBelowDigits : 0;
  shard.bits = line.bits;
  shard.version = ALIQUEST_VERSION;
  const std::string& name = words[0];
  RecordFileWriter writer;  // held while the shard runs
  if (const std::string reason = PrepareShard(name, shard, writer); !reason.empty()) return Refuse(reason);
  std::unique_ptr<TailsExchange> exchange;
  // Said on standard error once, before the screen or after it: publishing that stopped (a
  // full disk) costs time only.
  auto sayStop = [&exchange] {
    if (!exchange) return;
    if (const std::string notice = exchange->StopNotice(); !notice.empty()) {
      std::fprintf(stderr, "aliquest: %s\n", notice.c_str());
    }
  };
  if (!line.tailsFolder.empty()) {
    const std::string own = std::filesystem::path(name).filename().string();
    exchange = std::make_unique<TailsExchange>(line.tailsFolder, own, ShardSettingsText(shard));
    sayStop();
  }
  recordRunTailsExchange = exchange.get();
  InitConsoleSettings();
  if (!StartDisplayGuard()) return 0;
  ScreenWriteLine(" ");
  BindRecordFile(name);
  BuildRecordsFrom(shard.low);
  DisplayGuardExitStep();
  recordRunTailsExchange = nullptr;
  sayStop();
  return 0;
}

int MergeAction(const CommandLine& line) {
  const std::vector<std::string>& words = line.operands;
  if (words.size() < 2) return UsageError("--merge needs OUT and at least one SHARD");
  const std::vector<std::string> shards(words.begin() + 1, words.end());
  if (const std::string reason = MergeShards(words[0], shards); !reason.empty()) return Refuse(reason);
  return 0;
}
