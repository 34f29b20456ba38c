// The record-building run on several workers, driven through the built program: killed at
// random moments and resumed, and stopped from the keyboard, it leaves the file one worker
// leaves.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/record_bytes.h"
#include "tests/support/run_program.h"

namespace {

constexpr int32_t Bound = 5000;

std::string FreshFile() {
  std::vector<int32_t> records(Bound + 1, -1);
  records[0] = 2;
  records[1] = Bound;
  return RecordBytes(records);
}

// The file and transcript of one worker over 2..Bound.
struct Reference {
  std::vector<int32_t> records;
  std::string transcript;
};

const Reference& OneWorker() {
  static const Reference reference = [] {
    TempFolder folder;
    folder.Write("r.dat", FreshFile());
    const ProgramRun run = RunAliquest({"--threads", "1", "r.dat"}, "", folder.path(), 300);
    EXPECT_EQ(run.exitCode, 0);
    return Reference{RecordValues(folder.Read("r.dat")), run.transcript};
  }();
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

}  // namespace
