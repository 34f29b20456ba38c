// The record-building run on several workers, driven through the built program: killed at
// random moments and resumed, and stopped from the keyboard, it leaves the file one worker
// leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/record_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/shared_fixture.h"
#include "tests/support/small_aliquot.h"
#include "tests/support/small_disk.h"

namespace {

constexpr int32_t Bound = 5000;

std::string FreshFile(int32_t bound = Bound) {
  std::vector<int32_t> records(bound + 1, -1);
  records[0] = 2;
  records[1] = bound;
  return RecordBytes(records);
}

// The kill tests' range: its open families (276, 552, 564, ...) take a few tenths of a second
// each with the default second look, so a run of it on many workers is killed mid-family.
constexpr int32_t KillBound = 1000;

// A side file as the run writes it, built here from its layout: "AQAHEAD1", the bound and a
// check, then (number, record, check) entries, little-endian; the checks mix the words as the
// layout says (the finaliser of MurmurHash3 over a running xor).
uint32_t Mix(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ c * 0xC2B2AE3Du;
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

std::string SideFile(int32_t bound, const std::vector<std::pair<int32_t, int32_t>>& entries) {
  std::string bytes = "AQAHEAD1";
  auto put = [&bytes](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i));
  };
  put(static_cast<uint32_t>(bound));
  put(Mix(0x41484541u, static_cast<uint32_t>(bound), 0));
  for (const auto& [n, value] : entries) {
    put(static_cast<uint32_t>(n));
    put(static_cast<uint32_t>(value));
    put(Mix(static_cast<uint32_t>(n), static_cast<uint32_t>(value), static_cast<uint32_t>(bound)));
  }
  return bytes;
}

// A resumed run's file: every record of 2..bound processed (a made-up target of each number)
// but for `open`, which are NotProcessed.
std::vector<int32_t> MostlyProcessed(int32_t bound, const std::vector<int32_t>& open) {
  std::vector<int32_t> records(bound + 1);
  records[0] = 2;
  records[1] = bound;
  for (int32_t m = 2; m <= bound; ++m) records[m] = 2 + static_cast<int32_t>(int64_t{m} * 7919 % 99991);
  for (const int32_t n : open) records[n] = -1;
  return records;
}

// The file and transcript of one worker over 2..Bound.
struct Reference {
  std::vector<int32_t> records;
  std::string transcript;
};

// Made once for all the test processes; kept as the file's length, a line end, the file and the
// transcript.
Reference OneWorkerRun(int32_t bound) {
  const std::optional<std::string> kept =
      SharedFixture("one-worker-" + std::to_string(bound), [bound]() -> std::optional<std::string> {
        TempFolder folder;
        folder.Write("r.dat", FreshFile(bound));
        const ProgramRun run = RunAliquest({"--threads", "1", "r.dat"}, "", folder.path(), 300);
        EXPECT_EQ(run.exitCode, 0);
        if (run.exitCode != 0) return std::nullopt;
        const std::string file = folder.Read("r.dat");
        return std::to_string(file.size()) + '\n' + file + run.transcript;
      });
  if (!kept) return {};
  const size_t lineEnd = kept->find('\n');
  const size_t fileSize = std::stoul(kept->substr(0, lineEnd));
  return Reference{RecordValues(kept->substr(lineEnd + 1, fileSize)), kept->substr(lineEnd + 1 + fileSize)};
}

const Reference& OneWorker() {
  static const Reference reference = OneWorkerRun(Bound);
  return reference;
}

const Reference& OneWorkerOfTheKillRange() {
  static const Reference reference = OneWorkerRun(KillBound);
  return reference;
}

TEST(RecordRunThreads, KilledAtRandomMomentsAndResumedGivesTheFileOfOneWorker) {
  const Reference& reference = OneWorker();
  ASSERT_EQ(reference.records.size(), static_cast<size_t>(Bound) + 1);
  // The moments: a random run line of one worker's transcript, seen in the program's output,
  // and the kill after it.
  std::vector<std::string> lines;
  for (size_t at = reference.transcript.find("\n "); at != std::string::npos;
       at = reference.transcript.find("\n ", at + 1)) {
    lines.push_back(reference.transcript.substr(at, 9));
  }
  ASSERT_GT(lines.size(), 1000u);
  std::mt19937 random(20261222);
  for (int round = 0; round < 3; ++round) {
    // Among the first four fifths of the lines, so that the kill comes before the end.
    const std::string trigger = lines[random() % (lines.size() * 4 / 5)];
    SCOPED_TRACE(trigger);
    TempFolder folder;
    folder.Write("r.dat", FreshFile());
    const ProgramRun killed =
        RunAliquestUntil({"--threads", "8", "r.dat"}, "", folder.path(), trigger, SIGKILL, 300);
    ASSERT_EQ(killed.exitCode, 128 + SIGKILL);
    // Every record on disk is final, and the header is untouched.
    const std::vector<int32_t> partial = RecordValues(folder.Read("r.dat"));
    ASSERT_EQ(partial.size(), reference.records.size());
    EXPECT_EQ(partial[0], 2);
    for (int32_t n = 2; n <= Bound; ++n) {
      if (partial[n] != -1) {
        ASSERT_EQ(partial[n], reference.records[n]) << n;
      }
    }
    const ProgramRun resumed = RunAliquest({"--threads", "8", "r.dat"}, "", folder.path(), 300);
    EXPECT_EQ(resumed.exitCode, 0);
    EXPECT_EQ(RecordValues(folder.Read("r.dat")), reference.records);
  }
}

TEST(RecordRunThreads, KilledOverAndOverItAdvancesToTheFileOfOneWorker) {
  // Killed after 150 ms, 250 ms, ... and started again: the chains finished beyond the one
  // written next are kept in the side file, so no round leaves fewer records than the one
  // before, and the last ends with the file one uninterrupted worker leaves (and no side file).
  // The time grows so that the slowest family, lost at every kill, ends in some round.
  const Reference& reference = OneWorkerOfTheKillRange();
  TempFolder folder;
  folder.Write("r.dat", FreshFile(KillBound));
  size_t before = 0;
  int rounds = 0;
  for (;; ++rounds) {
    ASSERT_LT(rounds, 200) << "no end";
    const ProgramRun run = RunAliquestKilledAfter({"--threads", "8", "r.dat"}, "", folder.path(),
                                                  std::chrono::milliseconds(150 + 100 * rounds));
    // Taken in by the next round: what the file and the side file hold together.
    const std::vector<int32_t> records = RecordValues(folder.Read("r.dat"));
    ASSERT_EQ(records.size(), reference.records.size());
    size_t done = 0;
    for (int32_t n = 2; n <= KillBound; ++n) {
      if (records[n] == -1) continue;
      ++done;
      ASSERT_EQ(records[n], reference.records[n]) << n;
    }
    if (run.exitCode == 0) break;
    ASSERT_EQ(run.exitCode, 128 + SIGKILL);
    // A round that began after a kill writes first what the side file held.
    EXPECT_GE(done, before);
    before = done;
  }
  EXPECT_EQ(RecordValues(folder.Read("r.dat")), reference.records);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "r.dat.ahead"));
}

TEST(RecordRunThreads, ASideFileLeftByAKilledRunIsTakenInAndATornEntryIsNot) {
  // The side file as a killed run leaves it, built here: entries for 10, 12 and 14, the last
  // one cut short. The next run writes 10 and 12 from it (12 with a made-up record it keeps,
  // since a record on disk is final), follows 14 itself and removes the side file.
  const Reference& reference = OneWorkerOfTheKillRange();
  TempFolder folder;
  folder.Write("r.dat", FreshFile(KillBound));
  std::string side = SideFile(KillBound, {{10, reference.records[10]}, {12, 99}, {14, 7}});
  side.resize(side.size() - 1);
  folder.Write("r.dat.ahead", side);
  const ProgramRun run = RunAliquest({"--threads", "2", "r.dat"}, "", folder.path(), 300);
  EXPECT_EQ(run.exitCode, 0);
  const std::vector<int32_t> records = RecordValues(folder.Read("r.dat"));
  EXPECT_EQ(records[12], 99);
  EXPECT_EQ(records[14], reference.records[14]);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "r.dat.ahead"));
  // A side file of another bound is dropped unread; a file of that name that is none is left.
  folder.Write("r.dat", FreshFile(KillBound));
  folder.Write("r.dat.ahead", SideFile(KillBound + 1, {{10, 99}}));
  EXPECT_EQ(RunAliquest({"--threads", "2", "r.dat"}, "", folder.path(), 300).exitCode, 0);
  EXPECT_EQ(RecordValues(folder.Read("r.dat")), reference.records);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "r.dat.ahead"));
  folder.Write("r.dat", FreshFile(KillBound));
  folder.Write("r.dat.ahead", "notes of mine\n");
  EXPECT_EQ(RunAliquest({"--threads", "2", "r.dat"}, "", folder.path(), 300).exitCode, 0);
  EXPECT_EQ(RecordValues(folder.Read("r.dat")), reference.records);
  EXPECT_EQ(folder.Read("r.dat.ahead"), "notes of mine\n");
}

TEST(RecordRunThreads, EscStopsTheWorkersAndTheRunResumes) {
  const Reference& reference = OneWorker();
  // Esc and Y, then Esc and N at the next start number; no listing.
  TempFolder folder;
  folder.Write("r.dat", FreshFile());
  const ProgramRun stopped = RunAliquest({"--threads", "8", "r.dat"}, "\x1by\x1bnn", folder.path());
  EXPECT_EQ(stopped.exitCode, 0);
  EXPECT_EQ(stopped.transcript, " \n\n       2\nContinue ? Y\n       2" + std::string(20, ' ') +
                                    "2\n       3\nContinue ? N\n\nWrite text file? N\n");
  std::vector<int32_t> expected(Bound + 1, -1);
  expected[0] = 2;
  expected[1] = Bound;
  expected[2] = 2;
  EXPECT_EQ(RecordValues(folder.Read("r.dat")), expected);
  const ProgramRun resumed = RunAliquest({"--threads", "8", "r.dat"}, "", folder.path(), 300);
  EXPECT_EQ(resumed.exitCode, 0);
  EXPECT_EQ(RecordValues(folder.Read("r.dat")), reference.records);
  // The resumed run shows the lines of one worker from 3 on.
  const size_t from = reference.transcript.find("\n       3 ");
  ASSERT_NE(from, std::string::npos);
  EXPECT_EQ(resumed.transcript, " \n" + reference.transcript.substr(from));
}

// A run resumed over a file whose records are nearly all written passes over them in steps; it
// must still take up every number left, each in its turn, whatever the workers: the window of
// start numbers moves over long written stretches, across its own size and the set's words.
TEST(RecordRunThreads, AResumedRunOverAMostlyProcessedFileGivesTheFileOfOneWorker) {
  constexpr int32_t bound = 200000;  // three windows of start numbers
  std::vector<int32_t> open;
  for (int32_t n = 2; n < 300; ++n) open.push_back(n);  // where a killed run began
  for (int32_t n = 65530; n < 65600; ++n) open.push_back(n);
  for (int32_t n = 131000; n < 131200; ++n) open.push_back(n);
  std::mt19937 random(20261225);
  for (int k = 0; k < 400; ++k) open.push_back(2 + static_cast<int32_t>(random() % (bound - 1)));
  open.push_back(bound);
  const std::vector<int32_t> before = MostlyProcessed(bound, open);
  std::vector<bool> isOpen(bound + 1, false);
  for (const int32_t n : open) isOpen[n] = true;

  std::optional<std::vector<int32_t>> oneWorker;
  std::string oneWorkerTranscript;
  for (const char* threads : {"1", "2", "8", "15"}) {
    SCOPED_TRACE(threads);
    TempFolder folder;
    folder.Write("r.dat", RecordBytes(before));
    const ProgramRun run =
        RunAliquest({"--threads", threads, "--effort", "0", "r.dat"}, "", folder.path(), 300);
    ASSERT_EQ(run.exitCode, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("End of file reached."), std::string::npos);
    const std::vector<int32_t> after = RecordValues(folder.Read("r.dat"));
    ASSERT_EQ(after.size(), before.size());
    if (!oneWorker) {
      // Independent of the run: a written record stays, and a number left open gets the target
      // of its next term when that has a record, or is its own end (a prime, a perfect number).
      int checked = 0;
      for (int32_t n = 2; n <= bound; ++n) {
        if (!isOpen[n]) {
          ASSERT_EQ(after[n], before[n]) << n;
          continue;
        }
        ASSERT_GE(after[n], 0) << n;
        const uint64_t next = small_aliquot::Next(static_cast<uint64_t>(n));
        if (next == 1 || next == static_cast<uint64_t>(n)) {
          EXPECT_EQ(after[n], n) << n;
          ++checked;
        } else if (next <= static_cast<uint64_t>(bound) && !isOpen[next]) {
          EXPECT_EQ(after[n], before[next]) << n;
          ++checked;
        }
      }
      EXPECT_GT(checked, 300);
      oneWorker = after;
      oneWorkerTranscript = run.transcript;
      continue;
    }
    EXPECT_EQ(after, *oneWorker);
    EXPECT_EQ(run.transcript, oneWorkerTranscript);
  }
}

// The side file only guards the chains in flight against a kill, so a disk that fills (another
// user's files) must not end the run: with no room for it, or room for its heading alone (the
// second look up to 35 digits holds the writing long enough for records to go ahead), the run
// ends with the file and the lines of one worker, and leaves no side file.
TEST(RecordRunThreads, ARunWhoseDiskIsFullGoesOnWithoutItsSideFile) {
  const std::vector<std::string> settings = {"--resolve-below", "35", "r.dat"};
  auto withThreads = [&settings](const char* threads) {
    std::vector<std::string> arguments = {"--threads", threads};
    arguments.insert(arguments.end(), settings.begin(), settings.end());
    return arguments;
  };
  TempFolder folder;
  folder.Write("r.dat", FreshFile(KillBound));
  const ProgramRun reference = RunAliquest(withThreads("1"), "", folder.path(), 300);
  ASSERT_EQ(reference.exitCode, 0);
  const std::string oneWorker = folder.Read("r.dat");
  struct Case {
    const char* what;
    size_t room;
  };
  for (const Case& c : {Case{"no room at all", 0}, Case{"room for the heading", 4096}}) {
    SCOPED_TRACE(c.what);
    SmallDisk disk(folder.path() / c.what, 64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    {
      TempFolder staging;  // the record file is made in full before the disk is filled
      staging.Write("r.dat", FreshFile(KillBound));
      std::filesystem::copy_file(staging.path() / "r.dat", disk.path() / "r.dat");
    }
    ASSERT_EQ(disk.FillLeaving(c.room), c.room);
    const ProgramRun run = RunAliquest(withThreads("8"), "", disk.path(), 300);
    EXPECT_EQ(run.exitCode, 0) << run.transcript.substr(0, 200);
    EXPECT_TRUE(run.transcript == reference.transcript);  // the lines of one worker
    std::ifstream file(disk.path() / "r.dat", std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(file), {}) == oneWorker);
    EXPECT_FALSE(std::filesystem::exists(disk.path() / "r.dat.ahead"));
  }
  // What a run cut off before the side file's heading was whole leaves (an empty file, part of
  // the heading; a full disk left it so before) is taken for a side file and removed.
  for (const std::string& cut : {std::string(), std::string("AQAHEA")}) {
    folder.Write("r.dat", FreshFile(KillBound));
    folder.Write("r.dat.ahead", cut);
    EXPECT_EQ(RunAliquest(withThreads("2"), "", folder.path(), 300).exitCode, 0);
    EXPECT_EQ(folder.Read("r.dat"), oneWorker);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "r.dat.ahead")) << cut.size();
  }
}

}  // namespace
