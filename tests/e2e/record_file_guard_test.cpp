// The record file named in a program run is never the file a report, a listing or a chain
// file is written to, whatever path names it: the name is refused and asked for again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/record_bytes.h"
#include "tests/support/run_program.h"

namespace {

// Records 2..5 processed, 6..20 not: lastProcessed 5, upperBound 20.
std::vector<int32_t> PartlyBuilt() {
  std::vector<int32_t> records(21, -1);
  records[0] = 5;
  records[1] = 20;
  records[2] = 2;
  records[3] = 3;
  records[4] = 3;
  records[5] = 5;
  return records;
}

std::string Refused(const std::string& name) {
  return name + "\n" + name + " is the record file; choose another name.\n";
}

// The four ways to name one file: as typed at the start, another path, a symlink, a hard link.
class RecordFileGuard : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    folder.Write("rec.dat", RecordBytes(PartlyBuilt()));
    std::filesystem::create_symlink("rec.dat", folder.path() / "link.dat");
    std::filesystem::create_hard_link(folder.path() / "rec.dat", folder.path() / "hard.dat");
  }
  TempFolder folder;
};

TEST_P(RecordFileGuard, ExtractRefusesTheRecordFileAsItsOutput) {
  const std::string name = GetParam();
  const ProgramRun run = RunAliquest({}, "xrec.dat\n" + name + "\nlines.txt\n2\n0\nq", folder.path());
  ASSERT_EQ(run.exitCode, 0) << run.transcript;
  EXPECT_NE(run.transcript.find("  Enter name of output text file: " + Refused(name) +
                                "  Enter name of output text file: lines.txt\nLower bound: "),
            std::string::npos)
      << run.transcript;
  EXPECT_EQ(RecordValues(folder.Read("rec.dat")), PartlyBuilt());
  EXPECT_EQ(folder.Read("lines.txt"),
            "     2           2\r\n     3           3\r\n     4           3\r\n     5           5\r\n");
}

TEST_P(RecordFileGuard, StatisticsAndTargetNumbersRefuseItAsTheirReport) {
  const std::string name = GetParam();
  const ProgramRun run = RunAliquest({},
                                     "srec.dat\n2\n5\ny" + name +
                                         "\nstats.txt\nn"
                                         "t3\n2\n5\ny" +
                                         name +
                                         "\nfound.txt\n"
                                         "q",
                                     folder.path());
  ASSERT_EQ(run.exitCode, 0) << run.transcript;
  EXPECT_NE(run.transcript.find("Write to file? Y\nFilename: " + Refused(name) +
                                "Filename: stats.txt\nFind negative list? N\n"),
            std::string::npos)
      << run.transcript;
  EXPECT_NE(run.transcript.find("Write to file? Y\nFilename: " + Refused(name) + "Filename: found.txt\n"),
            std::string::npos)
      << run.transcript;
  EXPECT_EQ(RecordValues(folder.Read("rec.dat")), PartlyBuilt());
  EXPECT_EQ(folder.Read("found.txt"),
            "\r\nFinding numbers belonging to 3\r\n\r\n3\r\n4\r\n\r\n"
            "The target 3 occurs 2 times between 2 and 5.\r\n");
}

TEST_P(RecordFileGuard, StoppedRunRefusesItAsTheListing) {
  const std::string name = GetParam();
  const ProgramRun run = RunAliquest({}, "rrec.dat\n\x1bNy" + name + "\nlist.txt\nq", folder.path());
  ASSERT_EQ(run.exitCode, 0) << run.transcript;
  EXPECT_NE(run.transcript.find("Write text file? Y\nEnter filename: " + Refused(name) +
                                "Enter filename: list.txt\nWorking ...\n> "),
            std::string::npos)
      << run.transcript;
  // The header is written again as it was: the run stopped at 6.
  EXPECT_EQ(RecordValues(folder.Read("rec.dat")), PartlyBuilt());
  EXPECT_EQ(folder.Read("list.txt"),
            "         2         2\r\n         3         3\r\n         4         3\r\n"
            "         5         5\r\n");
}

INSTANTIATE_TEST_SUITE_P(Names, RecordFileGuard,
                         ::testing::Values("rec.dat", "./rec.dat", "link.dat", "hard.dat"));

TEST(RecordFileGuardChain, ChainFileNamedLikeTheRecordFileIsNotWritten) {
  TempFolder folder;
  // A record file named 12 whose last bytes happen to read as an unfinished term line.
  const std::string bytes = RecordBytes({2, 10}) + "\r\n   4. 9 = ";
  folder.Write("12", bytes);
  const ProgramRun run = RunAliquest({}, "f12\n2\na12\nyq", folder.path());
  ASSERT_EQ(run.exitCode, 0) << run.transcript;
  EXPECT_NE(run.transcript.find("Write to file? Y\nChain file 12 is the record file; not written.\n"
                                "   1. 12 = 2^2 * 3\n   2. 16 = 2^4\n   3. 15 = 3 * 5\n"
                                "   4. 9 = 3^2\n   5. 4 = 2^2\n   6. 3 = 3\n\n> "),
            std::string::npos)
      << run.transcript;
  EXPECT_EQ(folder.Read("12"), bytes);
}

}  // namespace
