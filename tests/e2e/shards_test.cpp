// Shards driven through the built program: ranges run apart (in any order, killed and resumed,
// under GNU parallel) and merged give the very file one plain run of 2..3000 makes; shards that
// cannot make that file are refused with a reason and leave no output behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/background_program.h"
#include "tests/support/record_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/shared_fixture.h"
#include "tests/support/small_disk.h"

namespace {

constexpr int32_t Bound = 3000;
// Rho alone: the shards' agreement does not hang on the effort, and the runs stay short.
const std::vector<std::string> Rho{"--effort", "0"};

struct Range {
  int32_t low;
  int32_t high;
};

std::string ShardName(const Range& range) {
  std::string name(1, 's');  // built up, since "s" + text trips a false -Wrestrict of g++ 12
  name += std::to_string(range.low);
  return name + ".dat";
}

// A fresh file of bound `bound` as the e2e tests build it: header 2, bound, then NotProcessed.
std::string FreshFile(int32_t bound) {
  std::vector<int32_t> records{2, bound};
  records.resize(static_cast<size_t>(bound) + 1, -1);
  return RecordBytes(records);
}

std::vector<std::string> ShardArguments(const Range& range, const std::vector<std::string>& options) {
  std::vector<std::string> arguments(Rho);
  arguments.insert(arguments.end(), options.begin(), options.end());
  for (const std::string& word :
       {std::string("--shard"), ShardName(range), std::to_string(range.low), std::to_string(range.high)}) {
    arguments.push_back(word);
  }
  return arguments;
}

ProgramRun RunShard(const TempFolder& folder, const Range& range, const std::vector<std::string>& options) {
  return RunAliquest(ShardArguments(range, options), "", folder.path(), 300);
}

// The record file of one plain run over 2..Bound, made once for all the suite's processes: the
// truth every merge must match.
class Shards : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::optional<std::string> file =
        SharedFixture("shards-one-machine", []() -> std::optional<std::string> {
          TempFolder folder;
          folder.Write("one.dat", FreshFile(Bound));
          const ProgramRun run = RunAliquest({"--effort", "0", "one.dat"}, "", folder.path(), 300);
          EXPECT_EQ(run.exitCode, 0) << run.transcript;
          if (run.exitCode != 0) return std::nullopt;
          return folder.Read("one.dat");
        });
    ASSERT_TRUE(file.has_value());
    oneMachine_ = new std::string(*file);
  }
  static void TearDownTestSuite() {
    delete oneMachine_;
    oneMachine_ = nullptr;
  }
  static const std::string& OneMachine() { return *oneMachine_; }

  // Runs every range as its own shard; false when one of them did not end normally.
  void MakeShards(const std::vector<Range>& ranges, const std::vector<std::string>& options = {}) {
    for (const Range& range : ranges) {
      const ProgramRun run = RunShard(folder_, range, options);
      ASSERT_EQ(run.exitCode, 0) << run.transcript;
    }
  }
  ProgramRun Merge(const std::vector<std::string>& shards, const std::string& out = "m.dat") {
    std::vector<std::string> arguments{"--merge", out};
    arguments.insert(arguments.end(), shards.begin(), shards.end());
    return RunAliquest(arguments, "", folder_.path());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(folder_.path() / name); }

  TempFolder folder_;

 private:
  static std::string* oneMachine_;
};

std::string* Shards::oneMachine_ = nullptr;

// Splits that cut between a ring's members (220 | 221..283 | 284), give one shard a single
// number, and list the shards to the merge out of order.
struct Split {
  const char* name;
  std::vector<Range> ranges;
};

void PrintTo(const Split& split, std::ostream* out) { *out << split.name; }

class ShardSplits : public Shards, public ::testing::WithParamInterface<Split> {};

TEST_P(ShardSplits, MergedShardsEqualTheOneMachineFile) {
  const std::vector<Range>& ranges = GetParam().ranges;
  MakeShards(ranges);
  std::vector<std::string> names;
  for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) names.push_back(ShardName(*range));
  const ProgramRun merge = Merge(names);
  ASSERT_EQ(merge.exitCode, 0) << merge.transcript;
  EXPECT_EQ(merge.transcript, "");
  const std::string merged = folder_.Read("m.dat");
  EXPECT_EQ(merged.size(), OneMachine().size());
  EXPECT_TRUE(merged == OneMachine()) << "the merged file differs from the one-machine file";
}

INSTANTIATE_TEST_SUITE_P(Splits, ShardSplits,
                         ::testing::Values(Split{"Whole", {{2, Bound}}},
                                           Split{"RingCut", {{2, 220}, {221, 283}, {284, Bound}}},
                                           Split{"Thirds", {{2, 1000}, {1001, 2000}, {2001, Bound}}},
                                           Split{"SingleNumbers", {{2, 10}, {11, 2999}, {3000, Bound}}}),
                         [](const ::testing::TestParamInfo<Split>& info) {
                           return std::string(info.param.name);
                         });

// The threads of a shard's run change no record; they are not part of its description.
using ShardThreads = Shards;

TEST_F(ShardThreads, ShardsRunOnManyThreadsMergeToTheOneMachineFile) {
  MakeShards({{2, 1200}}, {"--threads", "1"});
  MakeShards({{1201, Bound}}, {"--threads", "4"});
  ASSERT_EQ(Merge({"s2.dat", "s1201.dat"}).exitCode, 0);
  EXPECT_TRUE(folder_.Read("m.dat") == OneMachine()) << "the merged file differs from the one-machine file";
}

TEST_F(ShardThreads, ShardsSharingTailsUnderGnuParallelMergeToTheOneMachineFile) {
  if (std::system("parallel --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "GNU parallel is not installed";
  const std::string command =
      "cd '" + folder_.path().string() +
      "' && ALIQUEST_CONSOLE=stream parallel --will-cite --colsep ' ' -j 4 '" ALIQUEST_BINARY
      "' --effort 0 --threads 2 --share-tails tails --shard s{1}.dat {1} {2} '</dev/null' '>/dev/null' "
      "::: '2 750' '751 1500' '1501 2250' '2251 3000'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_EQ(Merge({"s2.dat", "s751.dat", "s1501.dat", "s2251.dat"}).exitCode, 0);
  EXPECT_TRUE(folder_.Read("m.dat") == OneMachine()) << "the merged file differs from the one-machine file";
}

// A shard that finds the tails another left follows less itself, and its records stay those of
// one run.
TEST_F(Shards, AShardTakesInTheTailsAnotherLeft) {
  // One worker each: what a shard learns does not then hang on how its workers met.
  MakeShards({{2, 1500}}, {"--threads", "1", "--share-tails", "shared"});
  MakeShards({{1501, Bound}}, {"--threads", "1", "--share-tails", "alone"});
  const std::string aloneLearnt = folder_.Read("alone/s1501.dat.tails");
  std::filesystem::rename(folder_.path() / "s1501.dat", folder_.path() / "alone.dat");
  std::filesystem::remove(folder_.path() / "s1501.dat.shard");
  MakeShards({{1501, Bound}}, {"--threads", "1", "--share-tails", "shared"});
  const std::string sharedLearnt = folder_.Read("shared/s1501.dat.tails");
  EXPECT_GT(folder_.Read("shared/s2.dat.tails").size(), 100u);
  EXPECT_LT(sharedLearnt.size(), aloneLearnt.size()) << "the second shard learnt nothing from the first";
  ASSERT_EQ(Merge({"s2.dat", "s1501.dat"}).exitCode, 0);
  EXPECT_TRUE(folder_.Read("m.dat") == OneMachine()) << "the merged file differs from the one-machine file";
  const ProgramRun lone = RunAliquest({"--share-tails", "shared", "s2.dat"}, "", folder_.path());
  EXPECT_EQ(lone.exitCode, 64);
  EXPECT_EQ(lone.errors.rfind("aliquest: --share-tails goes with --shard\n", 0), 0u) << lone.errors;
}

// A tails file read apart from the program: its heading (up to the empty line) and how many
// entries follow whose CRC-32 (zlib's, over the heading and the entry's other bytes) holds;
// `whole` when every byte after the heading is such an entry.
struct TailsReading {
  std::string heading;
  size_t entries = 0;
  bool whole = false;
};

TailsReading ReadTails(const std::string& bytes) {
  TailsReading reading;
  const size_t end = bytes.find("\n\n");
  if (end == std::string::npos) return reading;
  reading.heading = bytes.substr(0, end + 2);
  auto crc = [](uLong from, const char* data, size_t size) {
    return static_cast<uint32_t>(crc32(from, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
  };
  const uint32_t headingCrc = crc(0, reading.heading.data(), reading.heading.size());
  size_t at = reading.heading.size();
  while (at < bytes.size()) {
    const size_t size = 1 + static_cast<uint8_t>(bytes[at]) + 13;  // length, key, 4 + 4 + 1, check
    if (at + size > bytes.size()) return reading;
    uint32_t check = 0;
    for (int b = 0; b < 4; ++b) check |= uint32_t{static_cast<uint8_t>(bytes[at + size - 4 + b])} << (8 * b);
    if (crc(headingCrc, bytes.data() + at, size - 4) != check) return reading;
    ++reading.entries;
    at += size;
  }
  reading.whole = true;
  return reading;
}

// Two shards given the same FILE name in two folders (two machines) that share a tails folder,
// the second of other settings and run while the first is under way: each keeps a tails file
// of its own, whole and under its own heading. Before, the second cut the first's file back to
// its own heading and the first appended on under it, where no reader could take its entries.
TEST_F(Shards, ShardsOfOneNameInTwoFoldersKeepTheirTailsApart) {
  const std::filesystem::path tails = folder_.path() / "tails";
  for (const char* machine : {"m1", "m2"}) std::filesystem::create_directory(folder_.path() / machine);
  const std::filesystem::path firstTails = tails / "s.dat.tails";
  auto sizeOf = [](const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
  };
  auto waitForSize = [&](uintmax_t size) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (sizeOf(firstTails) < size && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return sizeOf(firstTails) >= size;
  };
  BackgroundAliquest first(
      {"--effort", "0", "--threads", "1", "--share-tails", tails.string(), "--shard", "s.dat", "2", "300000"},
      folder_.path() / "m1");
  ASSERT_TRUE(waitForSize(2000)) << "the first shard publishes";
  first.Signal(SIGSTOP);  // under way, its file held
  const std::string published = folder_.Read("tails/s.dat.tails");
  const ProgramRun second = RunAliquest(
      {"--effort", "5", "--threads", "1", "--share-tails", tails.string(), "--shard", "s.dat", "2", "1500"},
      "", folder_.path() / "m2", 300);
  EXPECT_EQ(second.exitCode, 0) << second.errors;
  first.Signal(SIGCONT);
  EXPECT_TRUE(waitForSize(published.size() + 2000)) << "the first shard publishes on";
  first.Signal(SIGTERM);
  first.Finish();

  const std::string firstBytes = folder_.Read("tails/s.dat.tails");
  EXPECT_EQ(firstBytes.compare(0, published.size(), published), 0) << "the first's file cut back";
  const TailsReading firstReading = ReadTails(firstBytes);
  EXPECT_NE(firstReading.heading.find("\neffort 0\n"), std::string::npos) << firstReading.heading;
  EXPECT_TRUE(firstReading.whole) << firstReading.entries << " entries whole of " << firstBytes.size()
                                  << " bytes";
  const TailsReading secondReading = ReadTails(folder_.Read("tails/s.dat-2.tails"));
  EXPECT_NE(secondReading.heading.find("\neffort 5\n"), std::string::npos) << secondReading.heading;
  EXPECT_TRUE(secondReading.whole);
  EXPECT_GT(secondReading.entries, 10u);
}

// The tails folder only saves time: a shard whose folder is full (a shared mount that filled)
// stops publishing, says so once, and ends with the records of one machine, on one worker and
// on several. Without a mount, a file-size limit above the shard's own files stops the tails
// file as it grows (its heading always fits then).
TEST_F(Shards, AShardWhoseTailsFolderIsFullGoesOnWithoutPublishing) {
  struct Case {
    const char* what;
    size_t room;
    int inodes;      // the disk's files and folders in all, its own folder one (0: many)
    const char* in;  // DIR below the disk's folder ("": the disk's folder itself)
    const char* threads;
  };
  const Case cases[] = {
      {"no room for the heading", 0, 0, "", "1"}, {"no room for the heading", 0, 0, "", "4"},
      {"room for the heading", 4096, 0, "", "1"}, {"room for the heading", 4096, 0, "", "4"},
      {"no file can be made", 0, 2, "", "1"},     {"no folder can be made", 0, 2, "sub", "1"}};
  std::string skipped;
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", threads " + c.threads);
    const SmallDisk disk(folder_.path() / ("tails" + std::to_string(row++)), 64 * 1024, c.inodes);
    const std::filesystem::path tails = disk.path() / c.in;
    const std::vector<std::string> arguments =
        ShardArguments({2, Bound}, {"--threads", c.threads, "--share-tails", tails.string()});
    ProgramRun run;
    if (disk.Mounted()) {
      ASSERT_EQ(disk.FillLeaving(c.room), c.room);
      run = RunAliquest(arguments, "", folder_.path(), 300);
    } else if (c.room > 0 && c.inodes == 0) {
      run = RunAliquestWithFileLimit(arguments, "", folder_.path(), 16384, 300);
    } else {
      skipped = disk.Reason();
      continue;
    }
    EXPECT_EQ(run.exitCode, 0) << run.transcript.substr(0, 200) << run.errors;
    const std::string notice = "aliquest: going on without publishing tails in " + tails.string() + ": ";
    EXPECT_EQ(run.errors.rfind(notice, 0), 0u) << run.errors;
    EXPECT_EQ(run.errors.find(notice, 1), std::string::npos) << run.errors;  // said once
    EXPECT_EQ(run.errors.back(), '\n');
    const std::string out = "m" + std::to_string(row) + ".dat";
    ASSERT_EQ(Merge({"s2.dat"}, out).exitCode, 0);
    EXPECT_TRUE(folder_.Read(out) == OneMachine()) << "the shard's records differ from the one-machine file";
    std::filesystem::remove(folder_.path() / "s2.dat");
    std::filesystem::remove(folder_.path() / "s2.dat.shard");
  }
  if (!skipped.empty()) GTEST_SKIP() << "the rows with no room at all: " << skipped;
}

TEST_F(Shards, AShardIsARecordFileOfItsBoundWithItsDescriptionBeside) {
  MakeShards({{1001, 2000}});
  std::string version = RunAliquest({"--version"}, "", folder_.path()).transcript;  // "aliquest V\n"
  ASSERT_EQ(version.rfind("aliquest ", 0), 0u);
  ASSERT_EQ(version.back(), '\n');
  version.erase(0, 9);
  version.pop_back();
  const std::vector<int32_t> records = RecordValues(folder_.Read("s1001.dat"));
  ASSERT_EQ(records.size(), 2001u);
  EXPECT_EQ(records[0], 1000);  // every number below the range is another shard's
  EXPECT_EQ(records[1], 2000);
  const std::vector<int32_t> truth = RecordValues(OneMachine());
  for (int32_t n = 2; n <= 2000; ++n) {
    // Its own range whole; below it only what its chains met, as one run wrote it.
    if (n >= 1001) {
      ASSERT_GE(records[n], 0) << n;
    }
    if (records[n] >= 0) {
      ASSERT_EQ(records[n], truth[n]) << n;
    }
  }
  EXPECT_EQ(folder_.Read("s1001.dat.shard"),
            "aliquest shard\r\nlow 1001\r\nhigh 2000\r\nseedCount 20\r\ninitialShift 1\r\n"
            "initialValue 3\r\ngcdPeriod 5\r\nchainfileSaved 100\r\nsaveInterval 10\r\n"
            "startCounting 1\r\nshiftBound 5\r\neffort 0\r\nversion " +
                version + "\r\n");
}

TEST_F(Shards, AShardKilledBySigtermResumesToTheSameMerge) {
  MakeShards({{2, 1000}});
  const std::vector<std::string> arguments{"--effort",  "0",    "--shard",
                                           "s1001.dat", "1001", std::to_string(Bound)};
  const ProgramRun killed = RunAliquestUntil(arguments, "", folder_.path(), "\n    1010", SIGTERM, 300);
  EXPECT_EQ(killed.exitCode, 128 + SIGTERM);
  const std::vector<int32_t> cut = RecordValues(folder_.Read("s1001.dat"));
  ASSERT_EQ(cut.size(), static_cast<size_t>(Bound) + 1);
  ASSERT_LT(*std::min_element(cut.begin() + 1001, cut.end()), 0) << "the run ended before the signal";

  const ProgramRun resumed = RunAliquest(arguments, "", folder_.path(), 300);
  ASSERT_EQ(resumed.exitCode, 0) << resumed.transcript;
  // The resumed run starts after what was written: the numbers done before the kill get no line.
  EXPECT_EQ(resumed.transcript.find("\n    1005 "), std::string::npos);
  ASSERT_EQ(Merge({"s2.dat", "s1001.dat"}).exitCode, 0);
  EXPECT_TRUE(folder_.Read("m.dat") == OneMachine()) << "the merged file differs from the one-machine file";
}

// Two --shard commands on one FILE, started together: one makes it and runs (held at its first
// "Continue ? " by an Esc typed ahead), the other is refused at once and writes nothing; the
// shard then ends as if it had been alone. A third started later is refused the same way.
TEST_F(Shards, ASecondShardOnOneFileIsRefusedWhileTheFirstRuns) {
  const std::vector<std::string> arguments{"--effort", "0", "--shard", "s2.dat", "2", std::to_string(Bound)};
  BackgroundAliquest first(arguments, folder_.path(), "\x1b");
  BackgroundAliquest second(arguments, folder_.path(), "\x1b");
  const std::string refusal = "aliquest: s2.dat is in use by another run.\n";
  ProgramRun refused{"", -1, ""};
  BackgroundAliquest* running = nullptr;
  // The loser ends at once; the winner waits at its question.
  for (int round = 0; round < 500 && running == nullptr; ++round) {
    if (first.WaitFor("Continue ? ", 0)) running = &first;
    if (second.WaitFor("Continue ? ", 0)) running = &second;
  }
  ASSERT_NE(running, nullptr) << first.Transcript() << second.Transcript();
  refused = (running == &first ? second : first).Finish();
  EXPECT_EQ(refused.exitCode, 65);
  EXPECT_EQ(refused.errors, refusal);
  EXPECT_EQ(refused.transcript, "");
  const ProgramRun later = RunAliquest(arguments, "", folder_.path());
  EXPECT_EQ(later.exitCode, 65);
  EXPECT_EQ(later.errors, refusal);
  running->Type("y");
  const ProgramRun ended = running->Finish(300);
  ASSERT_EQ(ended.exitCode, 0) << ended.transcript;
  EXPECT_NE(ended.transcript.find("End of file reached."), std::string::npos);
  ASSERT_EQ(Merge({"s2.dat"}).exitCode, 0);
  EXPECT_TRUE(folder_.Read("m.dat") == OneMachine()) << "the shard differs from the one-machine file";
}

// A making cut short (here by the file-size limit: error 101, not death by SIGXFSZ) leaves
// the record file part made and its description whole; the next command finishes the making
// and runs the shard to the one-machine file.
TEST_F(Shards, AMakingCutShortIsFinishedByTheNextCommand) {
  const ProgramRun cut = RunAliquestWithFileLimit(
      {"--effort", "0", "--shard", "s2.dat", "2", std::to_string(Bound)}, "", folder_.path(), 8192);
  EXPECT_EQ(cut.exitCode, 101) << cut.errors;
  EXPECT_NE(cut.transcript.find("Runtime error 101 at "), std::string::npos) << cut.transcript;
  EXPECT_EQ(folder_.Read("s2.dat").size(), 8192u);
  EXPECT_FALSE(Exists("s2.dat.shard.part"));
  MakeShards({{2, Bound}});
  ASSERT_EQ(Merge({"s2.dat"}).exitCode, 0);
  EXPECT_TRUE(folder_.Read("m.dat") == OneMachine());
}

TEST_F(Shards, WhatAKilledCreationLeftIsMadeAfresh) {
  // A kill while the file was being made leaves its description and a part of its records under
  // the temporary name; the record file itself does not exist yet.
  folder_.Write("s2.dat.shard", "aliquest shard\r\nlow 2\r\n");
  folder_.Write("s2.dat.part", RecordBytes({1, Bound, 7, 7, 7}));
  MakeShards({{2, Bound}});
  EXPECT_FALSE(Exists("s2.dat.part"));
  EXPECT_TRUE(folder_.Read("s2.dat").substr(8) == OneMachine().substr(8));
  ASSERT_EQ(Merge({"s2.dat"}).exitCode, 0);
  EXPECT_TRUE(folder_.Read("m.dat") == OneMachine());
}

TEST_F(Shards, AnExistingFileOfAnotherRangeOrNoShardIsNotResumed) {
  MakeShards({{1001, 2000}});
  folder_.Write("plain.dat", FreshFile(2000));
  const struct {
    std::vector<std::string> arguments;
    std::string reason;
  } cases[] = {
      {{"--shard", "s1001.dat", "1001", "2500"},
       "aliquest: s1001.dat is the shard of 1001..2000, not of 1001..2500\n"},
      {{"--shard", "s1001.dat", "1000", "2000"},
       "aliquest: s1001.dat is the shard of 1001..2000, not of 1000..2000\n"},
      {{"--shard", "plain.dat", "1001", "2000"},
       "aliquest: plain.dat exists but is no shard: plain.dat.shard is missing\n"},
  };
  const std::string before = folder_.Read("s1001.dat");
  for (const auto& c : cases) {
    const ProgramRun run = RunAliquest(c.arguments, "", folder_.path());
    EXPECT_EQ(run.exitCode, 65) << c.arguments[1];
    EXPECT_EQ(run.errors, c.reason);
  }
  EXPECT_TRUE(folder_.Read("s1001.dat") == before);
  EXPECT_TRUE(folder_.Read("plain.dat") == FreshFile(2000));
}

// A shard's FILE must be a file of its own: a device (here through a link to /dev/zero, which
// read as a file of bound 0 and "ended" at once with exit 0), a pipe or a folder is refused,
// and no description is written beside it.
TEST_F(Shards, ADeviceAPipeOrAFolderIsNoShard) {
  std::filesystem::create_symlink("/dev/zero", folder_.path() / "zero.dat");
  ASSERT_EQ(mkfifo((folder_.path() / "pipe.dat").c_str(), 0644), 0);
  std::filesystem::create_directory(folder_.path() / "folder.dat");
  for (const std::string name : {"zero.dat", "pipe.dat", "folder.dat"}) {
    const ProgramRun run = RunAliquest({"--shard", name, "2", "100"}, "", folder_.path());
    EXPECT_EQ(run.exitCode, 65) << name << run.transcript;
    EXPECT_EQ(run.errors, "aliquest: " + name + " is not a regular file\n");
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / (name + ".shard"))) << name;
  }
}

TEST_F(Shards, ResumingWithOtherSettingsIsRefused) {
  MakeShards({{1001, 2000}});
  const std::string before = folder_.Read("s1001.dat");
  // Another effort on the command line, then another shift bound in the description.
  ProgramRun run = RunAliquest({"--effort", "3", "--shard", "s1001.dat", "1001", "2000"}, "", folder_.path());
  EXPECT_EQ(run.exitCode, 65);
  EXPECT_EQ(run.errors, "aliquest: s1001.dat was made with another effort (see s1001.dat.shard)\n");
  std::string description = folder_.Read("s1001.dat.shard");
  description.replace(description.find("shiftBound 5"), 12, "shiftBound 9");
  folder_.Write("s1001.dat.shard", description);
  run = RunAliquest({"--effort", "0", "--shard", "s1001.dat", "1001", "2000"}, "", folder_.path());
  EXPECT_EQ(run.exitCode, 65);
  EXPECT_EQ(run.errors, "aliquest: s1001.dat was made with another shiftBound (see s1001.dat.shard)\n");
  EXPECT_TRUE(folder_.Read("s1001.dat") == before);
}

TEST_F(Shards, ShardsOfAnotherSecondLookAreNeitherResumedNorMerged) {
  // The same effort, another size below which every method is used: other records.
  for (const auto& [low, high, below] : {std::tuple{2, 100, "20"}, std::tuple{101, 200, "30"}}) {
    const ProgramRun run = RunAliquest({"--effort", "20", "--resolve-below", below, "--shard",
                                        ShardName({low, high}), std::to_string(low), std::to_string(high)},
                                       "", folder_.path(), 300);
    ASSERT_EQ(run.exitCode, 0) << run.transcript;
  }
  EXPECT_NE(folder_.Read("s2.dat.shard").find("\r\nresolveBelow 20\r\n"), std::string::npos);
  ProgramRun run = RunAliquest({"--effort", "20", "--resolve-below", "30", "--shard", "s2.dat", "2", "100"},
                               "", folder_.path());
  EXPECT_EQ(run.exitCode, 65);
  EXPECT_EQ(run.errors, "aliquest: s2.dat was made with another resolveBelow (see s2.dat.shard)\n");
  run = Merge({"s2.dat", "s101.dat"});
  EXPECT_EQ(run.exitCode, 65);
  EXPECT_NE(run.errors.find("resolveBelow"), std::string::npos) << run.errors;
  EXPECT_FALSE(Exists("m.dat"));
}

TEST_F(Shards, BadWordsAreAUsageError) {
  const std::vector<std::string> cases[] = {
      {"--shard", "s.dat", "2"},
      {"--shard", "s.dat", "1", "100"},
      {"--shard", "s.dat", "50", "49"},
      {"--shard", "s.dat", "2", "1e3"},
      {"--shard", "s.dat", "2", "2147483648"},
      {"--merge", "m.dat"},
  };
  for (const auto& arguments : cases) {
    const ProgramRun run = RunAliquest(arguments, "", folder_.path());
    EXPECT_EQ(run.exitCode, 64) << arguments.back();
    EXPECT_EQ(run.errors.rfind("aliquest: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find("Usage: aliquest"), std::string::npos);
  }
  EXPECT_FALSE(Exists("s.dat"));
  EXPECT_FALSE(Exists("s.dat.shard"));
}

// Every refusal: exit 65, one line naming the reason, and no output file.
TEST_F(Shards, MergesThatCannotGiveTheOneMachineFileAreRefused) {
  MakeShards({{2, 1000}, {1001, 2000}, {2001, Bound}, {1500, Bound}, {2101, Bound}});
  // The copies below are changed one way each.
  const auto copy = [&](const std::string& from, const std::string& to) {
    folder_.Write(to, folder_.Read(from));
    folder_.Write(to + ".shard", folder_.Read(from + ".shard"));
  };
  copy("s1001.dat", "params.dat");
  std::string description = folder_.Read("params.dat.shard");
  description.replace(description.find("gcdPeriod 5"), 11, "gcdPeriod 6");
  folder_.Write("params.dat.shard", description);

  // A record below the shard's range that its chains wrote, changed: the owner says otherwise.
  copy("s1001.dat", "disagree.dat");
  std::vector<int32_t> records = RecordValues(folder_.Read("disagree.dat"));
  int32_t met = 2;
  while (met < 1001 && records[met] < 0) ++met;
  ASSERT_LT(met, 1001) << "the shard's chains met no number below its range";
  const int32_t truth = records[met];
  records[met] = truth + 1;
  folder_.Write("disagree.dat", RecordBytes(records));

  copy("s1001.dat", "unfinished.dat");
  records = RecordValues(folder_.Read("unfinished.dat"));
  records[1777] = -1;
  folder_.Write("unfinished.dat", RecordBytes(records));

  folder_.Write("bare.dat", folder_.Read("s1001.dat"));
  folder_.Write("exists.dat", "");

  const struct {
    std::vector<std::string> arguments;
    std::string reason;
  } cases[] = {
      {{"m.dat", "s2.dat", "s1001.dat", "s1500.dat"},
       "s1001.dat (1001..2000) and s1500.dat (1500..3000) overlap"},
      {{"m.dat", "s2.dat", "s2.dat", "s1001.dat", "s2001.dat"},
       "s2.dat (2..1000) and s2.dat (2..1000) overlap"},
      {{"m.dat", "s2.dat", "s1001.dat", "s2101.dat"}, "the numbers 2001..2100 are in no shard"},
      {{"m.dat", "s1001.dat", "s2001.dat"}, "the numbers 2..1000 are in no shard"},
      {{"m.dat", "s2.dat", "params.dat", "s2001.dat"}, "params.dat and s2.dat differ in gcdPeriod"},
      {{"m.dat", "s2.dat", "disagree.dat", "s2001.dat"},
       "disagree.dat and s2.dat disagree on " + std::to_string(met) + " (" + std::to_string(truth + 1) +
           " and " + std::to_string(truth) + ")"},
      {{"m.dat", "s2.dat", "unfinished.dat", "s2001.dat"}, "1777 is not processed in unfinished.dat"},
      {{"m.dat", "s2.dat", "bare.dat", "s2001.dat"}, "bare.dat.shard is missing"},
      {{"s2001.dat", "s2.dat", "s1001.dat", "s2001.dat"}, "s2001.dat is one of the shards"},
      {{"./s2.dat", "s2.dat", "s1001.dat", "s2001.dat"}, "./s2.dat is one of the shards"},
      {{"exists.dat", "s2.dat", "s1001.dat", "s2001.dat"}, "exists.dat exists"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments{"--merge"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const std::string outBefore = Exists(c.arguments[0]) ? folder_.Read(c.arguments[0]) : "";
    const ProgramRun run = RunAliquest(arguments, "", folder_.path());
    EXPECT_EQ(run.exitCode, 65) << c.reason;
    EXPECT_EQ(run.errors, "aliquest: " + c.reason + "\n");
    if (c.arguments[0] == "m.dat") {
      EXPECT_FALSE(Exists("m.dat")) << c.reason;
    } else {
      EXPECT_TRUE(folder_.Read(c.arguments[0]) == outBefore) << c.reason;
    }
  }
  // The same shards, mended, do merge.
  ASSERT_EQ(Merge({"s2.dat", "s1001.dat", "s2001.dat"}).exitCode, 0);
  EXPECT_TRUE(folder_.Read("m.dat") == OneMachine());
}

// GNU parallel runs the shards as its jobs, here on this machine; with --sshlogin the same
// command spreads them over machines (the README shows both).
TEST_F(Shards, JobsOfGnuParallelMergeToTheOneMachineFile) {
  if (std::system("parallel --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "GNU parallel is not installed";
  const std::string command =
      "cd '" + folder_.path().string() +
      "' && ALIQUEST_CONSOLE=stream parallel --will-cite --colsep ' ' -j 4 '" ALIQUEST_BINARY
      "' --effort 0 --shard s{1}.dat {1} {2} '</dev/null' '>/dev/null' ::: '2 750' '751 1500' "
      "'1501 2250' '2251 3000'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_EQ(Merge({"s2.dat", "s751.dat", "s1501.dat", "s2251.dat"}).exitCode, 0);
  EXPECT_TRUE(folder_.Read("m.dat") == OneMachine()) << "the merged file differs from the one-machine file";
}

// --bits is a setting shards share: recorded in FILE.shard, a resumption with another refused,
// a merge with a shard of another refused; shards of one --bits merge into the plain run's file
// (no chain of these starts comes near 2^512).
TEST_F(Shards, TheBitsAreRecordedAndShardsOfOtherBitsAreNotMerged) {
  MakeShards({{2, 1500}});
  MakeShards({{1501, Bound}}, {"--bits", "1024"});
  EXPECT_NE(folder_.Read("s1501.dat.shard").find("\nbits 1024\r\n"), std::string::npos);
  EXPECT_EQ(folder_.Read("s2.dat.shard").find("bits"), std::string::npos);
  ProgramRun run = Merge({"s2.dat", "s1501.dat"});
  EXPECT_EQ(run.exitCode, 65);
  EXPECT_EQ(run.errors, "aliquest: s1501.dat and s2.dat differ in bits\n");
  EXPECT_FALSE(Exists("m.dat"));
  run = RunShard(folder_, {1501, Bound}, {});
  EXPECT_EQ(run.exitCode, 65);
  EXPECT_EQ(run.errors, "aliquest: s1501.dat was made with another bits (see s1501.dat.shard)\n");
  std::filesystem::remove(folder_.path() / "s2.dat");
  std::filesystem::remove(folder_.path() / "s2.dat.shard");
  MakeShards({{2, 1500}}, {"--bits", "1024"});
  ASSERT_EQ(Merge({"s2.dat", "s1501.dat"}).exitCode, 0);
  EXPECT_TRUE(folder_.Read("m.dat") == OneMachine()) << "the merged file differs from the one-machine file";
}

}  // namespace
