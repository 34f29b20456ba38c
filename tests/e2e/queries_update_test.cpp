// The u command driven through the built program on chain files that the a command wrote:
// a chain ending in a prime, a ring, and a chain stopped with Esc.
#include <gtest/gtest.h>

#include <cstdint>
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
                                     "a12\ny"           // 12 16 15 9 4 3
                                     "a220\ny"          // the ring 220 284
                                     "a25\ny\x1bn"      // stopped before 25 is factored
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

}  // namespace
