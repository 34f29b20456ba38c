// The t command: the listing with a pause per number or into a file, and the summary.
#include <string>

#include "queries/query_commands.h"
#include "tests/queries/query_fixture.h"

namespace {

// Bound 20, last processed 18: 43 at 4 9 15, NotProcessed at 6 7 19 20, 0 at 12 18, 5 elsewhere.
Records TargetFile() {
  Records r = MakeRecords(20, 18, 5);
  for (int n : {4, 9, 15}) r[n] = 43;
  // The hits at 19 and 20 lie above the last processed number 18, so a search that stops at 18 and
  // one that runs to the bound give different counts.
  for (int n : {6, 7, 19, 20}) r[n] = -1;
  for (int n : {12, 18}) r[n] = 0;
  return r;
}

class TargetNumbersTest : public QueryFixture {
 protected:
  // Each run works on a freshly written file, with the file name typed first, so `typed` starts at
  // the target question and ends with the keys for the pauses.
  std::string Run(const std::string& typed) {
    // Summaries calls this several times within one test, and the file name is asked only while no
    // record file is open, so every run has to start from reset globals.
    ResetGlobals();
    WriteRecordFile("r.dat", TargetFile());
    Type("r.dat\n" + typed);
    TargetNumbersCommand();
    EXPECT_FALSE(writingToFile);
    return ScriptedTranscript();
  }
};

// No key follows the file name in the typed text. The screen gets only the numbers, while heading
// and summary go to the file with CR LF line ends and one number per line.
TEST_F(TargetNumbersTest, WithAFileNothingWaits) {
  EXPECT_EQ(Run("43\n2\n20\nyfound.txt\n"),
            "Name of record file: r.dat\n"
            "Target: 43\n"
            "Lower bound: 2\n"
            "Upper bound, 0 for last processed number: 20\n"
            "Write to file? Y\n"
            "Filename: found.txt\n"
            "\n"
            "4 9 15 \n");
  EXPECT_EQ(Read("found.txt"),
            "\r\nFinding numbers belonging to 43\r\n\r\n"
            "4\r\n9\r\n15\r\n"
            "\r\nThe target 43 occurs 3 times between 2 and 20.\r\n");
}

TEST_F(TargetNumbersTest, OnTheScreenEachNumberWaitsForAKey) {
  // The three keys \r, x and blank serve 4, 9 and 15 in turn, so a key other than <ESC> continues
  // as <RET> does.
  EXPECT_EQ(Run("43\n2\n20\nn\rx "),
            "Name of record file: r.dat\n"
            "Target: 43\n"
            "Lower bound: 2\n"
            "Upper bound, 0 for last processed number: 20\n"
            "Write to file? N\n"
            "\n"
            "Finding numbers belonging to 43\n"
            "\n"
            "Press <ESC> to exit, <RET> to continue.\n"
            "\n"
            "4 9 15 \n"
            "\n"
            "The target 43 occurs 3 times between 2 and 20.\n");
}

TEST_F(TargetNumbersTest, EscEndsTheListingAtTheNumberShown) {
  // \r passes 4 and <ESC> comes at 9. 15 is not reached, and the summary gives 9 as its upper end
  // instead of the typed 20.
  const std::string transcript = Run("43\n2\n20\nn\r\x1b");
  EXPECT_NE(transcript.find("\n4 9 \n\nThe target 43 occurs 2 times between 2 and 9.\n"), std::string::npos)
      << transcript;
}

TEST_F(TargetNumbersTest, Summaries) {
  const struct {
    const char* typed;  // target, bounds, answer N, keys
    const char* summary;
  } cases[] = {
      {"43\n15\n14\nn", "\n\nThe target 43 occurs 0 times between 15 and 14.\n"},
      {"-1\n2\n20\nn\r\r\r\r", "6 7 19 20 \n\nThe target -1 occurs 4 times between 2 and 20.\n"},
      {"0\n2\n20\nn\r\r", "12 18 \n\nThe target 0 occurs 2 times between 2 and 20.\n"},
      // 0: up to lastProcessed.
      {"0\n2\n0\nn\r\r", "12 18 \n\nThe target 0 occurs 2 times between 2 and 18.\n"},
      // Beyond the last record: the range stops there.
      {"-1\n16\n900\nn\r\r", "19 20 \n\nThe target -1 occurs 2 times between 16 and 20.\n"},
      // Below 2: from 2 (the header records are no numbers).
      {"20\n-3\n3\nn", "\n\nThe target 20 occurs 0 times between 2 and 3.\n"},
  };
  for (const auto& c : cases) {
    const std::string transcript = Run(c.typed);
    // Anchoring the search at the end of the prompt proves that no other number was listed before
    // the expected ones.
    EXPECT_NE(transcript.find(std::string("continue.\n\n") + c.summary), std::string::npos) << c.typed << "\n"
                                                                                            << transcript;
  }
  // A typed upper bound of 0 adds a line naming the number it was replaced by.
  EXPECT_NE(Run("0\n2\n0\nn\r\r").find("number: 0\nLast: 18\nWrite to file? N\n"), std::string::npos);
}

}  // namespace
