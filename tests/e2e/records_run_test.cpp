// The record file and the record-building run driven through the built program: the menu
// road, the command-line road, a stop, e and f, and the targets of known chains.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/record_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/screen_texts.h"

namespace {

constexpr auto& Line = RecordRunLine;

TEST(RecordsProgram, CreatesAndFillsAFileFromTheMenu) {
  TempFolder folder;
  const ProgramRun run = RunAliquest({}, "rrec.dat\ny10\nq", folder.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.transcript, std::string(" \n> Press <h> for help.\n> Name of record file: rec.dat\n"
                                        "File does not exist. Create new file? Y\nEnter upper bound: 10\n"
                                        "Creating file rec.dat...\n Done.\n\n") +
                                Line(2, "", 2) + Line(3, "", 3) + Line(4, "1", 3) + Line(5, "", 5) +
                                Line(6, "", 6) + Line(7, "", 7) + Line(8, "1", 7) + Line(9, "1", 3) +
                                Line(10, "1", 7) + "End of file reached.\n> ");
  EXPECT_EQ(RecordValues(folder.Read("rec.dat")), (std::vector<int32_t>{2, 10, 2, 3, 3, 5, 6, 7, 7, 3, 7}));
}

TEST(RecordsProgram, CommandLineRunStopsAndSavesItsPlace) {
  TempFolder folder;
  folder.Write("r.dat", RecordBytes({2, 10, 2, 3, 3, -1, -1, -1, -1, -1, -1}));
  const ProgramRun run = RunAliquest({"r.dat"}, "\x1bnn", folder.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.transcript, " \n\n       5\nContinue ? N\n\nWrite text file? N\n");
  EXPECT_EQ(RecordValues(folder.Read("r.dat")),
            (std::vector<int32_t>{4, 10, 2, 3, 3, -1, -1, -1, -1, -1, -1}));
}

TEST(RecordsProgram, MissingCommandLineFileIsError2) {
  TempFolder folder;
  const ProgramRun run = RunAliquest({"missing.dat"}, "", folder.path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.transcript.rfind(" \nRuntime error 002 at ", 0), 0u) << run.transcript;
}

TEST(RecordsProgram, ExtendAndExamineFromTheMenu) {
  TempFolder folder;
  folder.Write("r.dat", RecordBytes({2, 10, 2, 3, 3, 5, 6, 7, 7, 3, 0}));
  const ProgramRun run = RunAliquest({}, "er.dat\n12\nf12\nf10\nf1\nq", folder.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.transcript,
            " \n> Press <h> for help.\n> Name of record file: r.dat\n"
            "Old number of records is 10.\nEnter the new number of records: 12\nWorking ...Done.\n"
            "> Number to examine: 12\n12: Not yet processed.\n"
            "> Number to examine: 10\n10: Not resolved.\n"
            "> Number to examine: 1\n1: 12\n> ");
  EXPECT_EQ(RecordValues(folder.Read("r.dat")).size(), 13u);
}

TEST(RecordsProgram, KnownTargetsWithTheDefaultParameters) {
  // An unattended run with no input: open chains end unresolved once the factor search gives up.
  TempFolder folder;
  std::vector<int32_t> file{2, 1000};
  file.resize(1001, -1);
  folder.Write("r.dat", RecordBytes(file));
  const ProgramRun run = RunAliquest({"r.dat"}, "", folder.path(), 300);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.transcript.substr(run.transcript.size() - 21), "End of file reached.\n");
  const std::vector<int32_t> records = RecordValues(folder.Read("r.dat"));
  ASSERT_EQ(records.size(), 1001u);
  const struct {
    int n;
    int32_t target;
  } cases[] = {{12, 3},  {95, 6},  {138, 59}, {28, 28}, {220, 220}, {284, 220},
               {276, 0}, {552, 0}, {564, 0},  {660, 0}, {966, 0},   {496, 496}};
  for (const auto& c : cases) EXPECT_EQ(records[c.n], c.target) << c.n;
  for (int n = 2; n <= 1000; ++n) EXPECT_GE(records[n], 0) << n;
}

TEST(RecordsProgram, EffortTakesChainsPastRho) {
  // 2742 and 2754 reach cofactors rho gives up on (their chains stay below 10^50 and end at
  // 43): resolved with --effort 50, unresolved with --effort 0; the others resolve either way.
  for (const char* effort : {"50", "0"}) {
    SCOPED_TRACE(effort);
    TempFolder folder;
    std::vector<int32_t> file{2742, 2755};
    file.resize(2756, -1);
    folder.Write("r.dat", RecordBytes(file));
    const ProgramRun run =
        RunAliquest({"--threads", "2", "--effort", effort, "r.dat"}, "", folder.path(), 300);
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<int32_t> records = RecordValues(folder.Read("r.dat"));
    ASSERT_EQ(records.size(), 2756u);
    const int32_t pastRho = effort[0] == '5' ? 43 : 0;
    EXPECT_EQ(records[2742], pastRho);
    EXPECT_EQ(records[2754], pastRho);
    EXPECT_EQ(records[2744], 601);
    EXPECT_EQ(records[2751], 43);
    EXPECT_EQ(records[2753], 2753);
  }
}

TEST(RecordsProgram, TheSecondLookResolvesAFamilyThatStaysBelowItsSize) {
  // 1848 climbs to cofactors rho and the default effort give up on, but its chain stays below
  // 10^35 and ends at 43 (bench/verify_records.py follows it with every term's factors
  // multiplied back and proved prime). With --resolve-below 0 or --effort 0 it stays
  // unresolved; the file is the same for 1, 2 and 8 threads.
  std::vector<int32_t> fresh{1840, 1900};
  fresh.resize(1901, -1);
  struct Case {
    std::vector<std::string> options;
    int32_t record1848;
  } cases[] = {
      {{"--threads", "1"}, 43},
      {{"--threads", "2"}, 43},
      {{"--threads", "8"}, 43},
      {{"--threads", "2", "--resolve-below", "0"}, 0},
      {{"--threads", "2", "--effort", "0", "--resolve-below", "40"}, 0},
  };
  std::vector<int32_t> oneThread;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    TempFolder folder;
    folder.Write("r.dat", RecordBytes(fresh));
    std::vector<std::string> arguments = c.options;
    arguments.push_back("r.dat");
    const ProgramRun run = RunAliquest(arguments, "", folder.path(), 300);
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<int32_t> records = RecordValues(folder.Read("r.dat"));
    ASSERT_EQ(records.size(), 1901u);
    EXPECT_EQ(records[1848], c.record1848);
    if (c.record1848 == 0) continue;
    if (oneThread.empty()) {
      oneThread = records;
    } else {
      EXPECT_EQ(records, oneThread);
    }
  }
}

}  // namespace
