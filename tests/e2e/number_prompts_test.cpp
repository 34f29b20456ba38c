// Number prompts driven through the built program: an Enter typed before the number leaves
// the number on the prompt's line in the transcript.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/record_bytes.h"
#include "tests/support/run_program.h"

namespace {

TEST(NumberPromptProgram, EnterBeforeTheNumberKeepsItOnThePromptLine) {
  TempFolder folder;
  folder.Write("r.dat", RecordBytes({10, 10, 2, 3, 3, 5, 6, 7, 3, 7, 7}));
  const struct {
    const char* input;
    const char* shown;
  } cases[] = {
      {"p7\n0\n\rq", "Type 1 - 8 to change, <RET> to quit: \nEnter new value: 0\nCurrent parameters: \n"},
      {"p1\n\n5000\n\rq",
       "Type 1 - 8 to change, <RET> to quit: \nEnter new value: 5000\nCurrent parameters: \n"},
      {"fr.dat\n\n3\nq", "Number to examine: 3\n3: 3\n> "},
  };
  for (const auto& c : cases) {
    const ProgramRun run = RunAliquest({}, c.input, folder.path());
    EXPECT_EQ(run.exitCode, 0) << c.input;
    EXPECT_NE(run.transcript.find(c.shown), std::string::npos) << run.transcript;
  }
}

}  // namespace
