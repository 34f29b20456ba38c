// The u command driven through the built program on chain files that the a command wrote:
// a chain ending in a prime, a ring, and a chain stopped with Esc.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/record_bytes.h"
#include "tests/support/run_program.h"

namespace {

TEST(UpdateProgram, TakesTheChainFilesOfTheACommand) {
  TempFolder folder;
  std::vector<int32_t> records(301, -1);
  records[0] = 2;
  records[1] = 300;
  folder.Write("r.dat", RecordBytes(records));
  const ProgramRun run = RunAliquest({},
                                     "a12\ny"       // 12 16 15 9 4 3
                                     "a220\ny"      // the ring 220 284
                                     "a25\ny\x1bn"  // stopped before 25 is factored
                                     "ur.dat\n12\ny"
                                     "u220\nY"
                                     "u25\ny"
                                     "q",
                                     folder.path());
  ASSERT_EQ(run.exitCode, 0) << run.transcript;
  EXPECT_NE(run.transcript.find("> Name of record file: r.dat\nName of input file: 12\n"
                                "Has 12 been written by TRELLIS or GOBLETS (Y/N)? Y\n"
                                "Adding 12 to r.dat...\nTarget prime: 3\n6    records updated.\n"
                                "Done\n> "),
            std::string::npos)
      << run.transcript;
  EXPECT_NE(run.transcript.find("Adding 220 to r.dat...\n 2^2 * 5 * 11 cannot be used here.\n> "),
            std::string::npos)
      << run.transcript;
  EXPECT_NE(run.transcript.find("Adding 25 to r.dat...\nTarget prime: 0\n1    records updated.\nDone\n> "),
            std::string::npos)
      << run.transcript;
  for (int n : {12, 16, 15, 9, 4, 3}) records[n] = 3;
  records[25] = 0;
  EXPECT_EQ(RecordValues(folder.Read("r.dat")), records);
}

// A pipe or a device as the input file: the listing is read twice (target, then terms) and a
// device may never end, so u would hang with the keyboard unread. Such a name is refused and
// asked again; a folder stays "File does not exist.".
TEST(UpdateProgram, InputThatIsNotARegularFileIsAskedAgain) {
  TempFolder folder;
  std::vector<int32_t> records(21, -1);
  records[0] = 2;
  records[1] = 20;
  folder.Write("r.dat", RecordBytes(records));
  folder.Write("list", "7\n12\n16\n");
  ASSERT_EQ(mkfifo((folder.path() / "pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", folder.path() / "zeros");
  std::filesystem::create_directory(folder.path() / "folder");
  const ProgramRun run = RunAliquest({}, "ur.dat\npipe\nzeros\nfolder\nlist\nnq", folder.path(), 10);
  ASSERT_EQ(run.exitCode, 0) << run.transcript;
  EXPECT_NE(run.transcript.find("Name of input file: pipe\n"
                                "pipe is not a regular file; choose another name.\n"
                                "Name of input file: zeros\n"
                                "zeros is not a regular file; choose another name.\n"
                                "Name of input file: folder\n"
                                "File does not exist.\n"
                                "Name of input file: list\n"
                                "Has list been written by TRELLIS or GOBLETS (Y/N)? N\n"),
            std::string::npos)
      << run.transcript;
  records[12] = records[16] = 7;
  EXPECT_EQ(RecordValues(folder.Read("r.dat")), records);
}

}  // namespace

namespace {

// Records 0..20: lastProcessed 20, upperBound 20, every record the target 7.
std::vector<int32_t> FilledTo20() {
  std::vector<int32_t> records(21, 7);
  records[0] = 20;
  records[1] = 20;
  return records;
}

const char chain12[] =
    "   1. 12 = 2^2 * 3\r\n   2. 16 = 2^4\r\n   3. 15 = 3 * 5\r\n"
    "   4. 9 = 3^2\r\n   5. 4 = 2^2\r\n   6. 3 = 3\r\n";

TEST(UpdateProgram, NumberPastTheEndOfAShortFileWritesNothing) {
  TempFolder folder;
  // What an interrupted creation leaves: 16384 records of a file meant to hold 100000.
  std::vector<int32_t> records(16384, -1);
  records[0] = 2;
  records[1] = 100000;
  folder.Write("short.dat", RecordBytes(records));
  folder.Write("list.txt", "7\n5\n16383\n50000\n");
  const ProgramRun run = RunAliquest({}, "ushort.dat\nlist.txt\nnq", folder.path());
  EXPECT_EQ(run.exitCode, 100);
  EXPECT_NE(run.transcript.find("Adding list.txt to short.dat...\nRuntime error 100 at "), std::string::npos)
      << run.transcript;
  // Not grown, and not even the numbers before the far one are written.
  EXPECT_EQ(RecordValues(folder.Read("short.dat")), records);
}

TEST(UpdateProgram, TargetBelowMinusOneIsRefused) {
  const struct {
    const char* listing;
    char answer;
    const char* shown;
  } cases[] = {
      {"-5\n10\n", 'n', "-5"},
      {"# a comment\n-2147483648\n10\n", 'n', "-2147483648"},
      {"   1. 10 = 2 * 5\r\n   2. 8 = -2\r\n\r\n", 'y', " -2"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    folder.Write("r.dat", RecordBytes(FilledTo20()));
    folder.Write("in.txt", c.listing);
    const ProgramRun run = RunAliquest({}, std::string("ur.dat\nin.txt\n") + c.answer + "q", folder.path());
    EXPECT_EQ(run.exitCode, 0) << c.listing;
    EXPECT_NE(run.transcript.find("Adding in.txt to r.dat...\n" + std::string(c.shown) +
                                  " cannot be used here.\n> "),
              std::string::npos)
        << run.transcript;
    EXPECT_EQ(RecordValues(folder.Read("r.dat")), FilledTo20()) << c.listing;
  }
  // -1 is a value the file holds: the numbers become not processed again.
  TempFolder folder;
  folder.Write("r.dat", RecordBytes(FilledTo20()));
  folder.Write("in.txt", "-1\n10\n");
  const ProgramRun run = RunAliquest({}, "ur.dat\nin.txt\nnq", folder.path());
  EXPECT_EQ(run.exitCode, 0);
  std::vector<int32_t> expected = FilledTo20();
  expected[10] = -1;
  EXPECT_EQ(RecordValues(folder.Read("r.dat")), expected);
}

TEST(UpdateProgram, BlankLastLineAndCtrlZEndTakeTheTargetOfTheChain) {
  const std::string listings[] = {
      std::string(chain12) + " \r\n",                    // a blank after the finished chain
      std::string(chain12) + "\r\n\x1a",                 // the DOS end of the text
      std::string(chain12) + "\x1a\r\n   7. 1 = 1\r\n",  // nothing after Ctrl-Z counts
  };
  for (const std::string& listing : listings) {
    TempFolder folder;
    folder.Write("r.dat", RecordBytes(FilledTo20()));
    folder.Write("in.txt", listing);
    const ProgramRun run = RunAliquest({}, "ur.dat\nin.txt\nyq", folder.path());
    EXPECT_EQ(run.exitCode, 0) << listing;
    EXPECT_NE(run.transcript.find("Target prime: 3\n6    records updated.\nDone\n> "), std::string::npos)
        << run.transcript;
    std::vector<int32_t> expected = FilledTo20();
    for (int n : {12, 16, 15, 9, 4, 3}) expected[n] = 3;
    EXPECT_EQ(RecordValues(folder.Read("r.dat")), expected) << listing;
  }
}

// A chain file whose last term lists only the prime it knows (the databases' form of an
// unfinished term, which --from-elf keeps and the a command continues) is an unfinished chain:
// its terms are unresolved, as those of a chain stopped before its last term was factored. The
// prime is no target: 30's chain goes on past 42 = 2 * 3 * 7. A prime's own line ends a chain.
TEST(UpdateProgram, ALastTermListingOnlyAKnownPrimeIsAnUnfinishedChain) {
  const struct {
    const char* elf;
    int32_t target;
  } cases[] = {
      {"0 .   30 = 2 * 3 * 5\r\n1 .   42 = 2\r\n", 0},
      {"0 .   30 = 2 * 3 * 5\r\n1 .   42 = 7\r\n", 0},
      {"0 .   30 = 2 * 3 * 5\r\n1 .   42 = \r\n", 0},
      {"0 .   16 = 2^4\r\n1 .   15 = 3 * 5\r\n2 .   9 = 3^2\r\n3 .   4 = 2^2\r\n4 .   3 = 3\r\n", 3},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    std::vector<int32_t> records(101, -1);
    records[0] = 2;
    records[1] = 100;
    folder.Write("r.dat", RecordBytes(records));
    folder.Write("in.elf", c.elf);
    const ProgramRun made = RunAliquest({"--from-elf", "in.elf"}, "", folder.path());
    ASSERT_EQ(made.exitCode, 0) << c.elf << made.errors;
    const std::string chainFile = c.target == 0 ? "30" : "16";
    const ProgramRun run = RunAliquest({}, "ur.dat\n" + chainFile + "\nyq", folder.path());
    EXPECT_EQ(run.exitCode, 0) << c.elf;
    EXPECT_NE(run.transcript.find("Target prime: " + std::to_string(c.target) + "\n"), std::string::npos)
        << run.transcript;
    const std::vector<int32_t> after = RecordValues(folder.Read("r.dat"));
    for (const int n : c.target == 0 ? std::vector<int>{30, 42} : std::vector<int>{16, 15, 9, 4, 3}) {
      EXPECT_EQ(after[n], c.target) << c.elf << n;
    }
  }
}

}  // namespace
