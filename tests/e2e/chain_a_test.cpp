// The a command driven through the built program: console transcript and chain file.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/support/screen_texts.h"

namespace {

const std::string start = menuStartText;

TEST(ChainCommandProgram, FollowsTwelveIntoAChainFile) {
  TempFolder folder;
  const ProgramRun run = RunAliquest({}, "a12\nyq", folder.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.transcript, std::string(start) +
                                "Enter the start number: 12\nWrite to file? Y\n"
                                "   1. 12 = 2^2 * 3\n   2. 16 = 2^4\n   3. 15 = 3 * 5\n"
                                "   4. 9 = 3^2\n   5. 4 = 2^2\n   6. 3 = 3\n\n> ");
  EXPECT_EQ(folder.Read("12"),
            "   1. 12 = 2^2 * 3\r\n   2. 16 = 2^4\r\n   3. 15 = 3 * 5\r\n"
            "   4. 9 = 3^2\r\n   5. 4 = 2^2\r\n   6. 3 = 3\r\n\r\n");
}

TEST(ChainCommandProgram, ContinuesAStoppedFileAndRefusesAFinishedOne) {
  TempFolder folder;
  const std::string stopped = "   1. 12 = 2^2 * 3\r\n   2. 16 = 2^4\r\n   3. 15 = 3 * 5\r\n   4. 9 = \r\n";
  folder.Write("12", stopped);
  ProgramRun run = RunAliquest({}, "a12\nya0012\nyq", folder.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(folder.Read("12"), stopped + "\r\n   4. 9 = 3^2\r\n   5. 4 = 2^2\r\n   6. 3 = 3\r\n\r\n");
  // The empty line that separates the continuation goes into the file only.
  EXPECT_NE(run.transcript.find("Write to file? Y\n   4. 9 = 3^2\n"), std::string::npos)
      << run.transcript;
  EXPECT_NE(run.transcript.find("Enter the start number: 0012\nWrite to file? Y\n"
                                "Chain file 12 holds no chain to continue.\n> "),
            std::string::npos)
      << run.transcript;
}

TEST(ChainCommandProgram, TypedAheadEscStopsBetweenTerms) {
  TempFolder folder;
  const ProgramRun run = RunAliquest({}, "a12\ny\x1bnq", folder.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.transcript, std::string(start) +
                                "Enter the start number: 12\nWrite to file? Y\n"
                                "   1. 12 = \nContinue? N\n> ");
  EXPECT_EQ(folder.Read("12"), "   1. 12 = \r\n");
}

}  // namespace
