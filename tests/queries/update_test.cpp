// The u command: chain listings (the a command's files, other layouts) and number lists.
#include <string>

#include "queries/query_commands.h"
#include "tests/queries/query_fixture.h"

namespace {

// The a command's file of the chain of 12, finished at the prime 3.
const char chainOf12[] =
    "   1. 12 = 2^2 * 3\r\n   2. 16 = 2^4\r\n   3. 15 = 3 * 5\r\n"
    "   4. 9 = 3^2\r\n   5. 4 = 2^2\r\n   6. 3 = 3\r\n\r\n";

class UpdateTest : public QueryFixture {
 protected:
  // Bound 14, everything NotProcessed; `input` as the file "in"; `answer` to the question.
  std::string Run(std::string_view input, const std::string& answer) {
    ResetGlobals();
    WriteRecordFile("r.dat", MakeRecords(14, 2));
    Write("in", input);
    Type("r.dat\nin\n" + answer);
    UpdateCommand();
    EXPECT_FALSE(recordFile.IsOpen());
    return ScriptedTranscript();
  }
  // The records after the command, with `changes` (n, value) on a fresh file of bound 14.
  static Records Expected(std::initializer_list<std::pair<int, int>> changes) {
    Records r = MakeRecords(14, 2);
    for (const auto& [n, v] : changes) r[n] = v;
    return r;
  }
};

TEST_F(UpdateTest, ChainFileEndingInAPrime) {
  // Keys other than y and n are passed over without a sign.
  EXPECT_EQ(Run(chainOf12, "xq\ry"),
            "Name of record file: r.dat\n"
            "Name of input file: in\n"
            "Has in been written by TRELLIS or GOBLETS (Y/N)? Y\n"
            "Adding in to r.dat...\n"
            "Target prime: 3\n"
            "4    records updated.\n"
            "Done\n");
  // 16 and 15 lie above the bound.
  EXPECT_EQ(ReadRecordFile("r.dat"), Expected({{12, 3}, {9, 3}, {4, 3}, {3, 3}}));
}

TEST_F(UpdateTest, InterruptedChainGivesUnresolved) {
  const std::string transcript =
      Run("   1. 12 = 2^2 * 3\r\n   2. 16 = 2^4\r\n   3. 15 = 3 * 5\r\n   4. 9 = \r\n", "Y");
  EXPECT_NE(transcript.find("Target prime: 0\n2    records updated.\nDone\n"), std::string::npos)
      << transcript;
  EXPECT_EQ(ReadRecordFile("r.dat"), Expected({{12, 0}, {9, 0}}));
}

TEST_F(UpdateTest, UnusableTargetsChangeNothing) {
  const struct {
    const char* input;
    const char* answer;
    const char* message;
  } cases[] = {
      // A ring: the last term line ends in a factorisation.
      {"   1. 220 = 2^2 * 5 * 11\r\n   2. 284 = 2^2 * 71\r\n\r\n", "y", " 2^2 * 71 cannot be used here."},
      {"", "y", " cannot be used here."},
      {"   1. 12 = 2^2 * 3\r\n\r\n\r\n", "y", " cannot be used here."},
      {"   1. 7 = 7 x\r\n", "y", " 7 x cannot be used here."},
      // A number list: a blank-led "#" is no comment, and a list of comments has no target.
      {"# chain\r\n # of 276\r\n43\r\n5\r\n", "n", " # of 276 cannot be used here."},
      {"# only\r\n\r\n#comments\r\n", "n", " cannot be used here."},
      {"43 \r\n5\r\n", "n", "43  cannot be used here."},
  };
  for (const auto& c : cases) {
    const std::string transcript = Run(c.input, c.answer);
    EXPECT_NE(transcript.find(std::string("to r.dat...\n") + c.message + "\n"), std::string::npos)
        << c.input << transcript;
    EXPECT_EQ(transcript.find("Done"), std::string::npos) << c.input;
    EXPECT_EQ(ReadRecordFile("r.dat"), Expected({})) << c.input;
  }
}

TEST_F(UpdateTest, OverlongTargetLineIsCutAsAScreenText) {
  // The line is read as 255 characters; the message is cut to 255 as well.
  const std::string transcript = Run("   1. 12 = " + std::string(300, 'x') + "\r\n", "y");
  const std::string message = (" " + std::string(244, 'x') + " cannot be used here.").substr(0, 255);
  EXPECT_NE(transcript.find("to r.dat...\n" + message + "\n"), std::string::npos) << transcript;
  EXPECT_EQ(ReadRecordFile("r.dat"), Expected({}));
}

TEST_F(UpdateTest, NumberList) {
  const std::string transcript =
      Run("# target first\r\n\r\n43\r\n# a comment\r\n5\r\n 7\r\n8 \r\n #9\r\n30\r\n1\r\n0\r\n-4\r\n"
          "abc\r\n$A\r\n2\r\n2\r\n",
          "n");
  // 8 has a blank after it, 30 lies above the bound, 1, 0 and -4 would hit the header or
  // lie before the file; 2 is written (and counted) twice.
  EXPECT_NE(transcript.find("Target prime: 43\n5    records updated.\nDone\n"), std::string::npos)
      << transcript;
  EXPECT_EQ(ReadRecordFile("r.dat"), Expected({{5, 43}, {7, 43}, {10, 43}, {2, 43}}));
}

TEST_F(UpdateTest, ElfLayoutIsReadUnchanged) {
  // Lines "index .   term = factors", LF line ends, the last line the prime.
  const std::string transcript = Run("0 .   10 = 2 * 5\n1 .   8 = 2^3\n2 .   7 = 7\n", "Y");
  EXPECT_NE(transcript.find("Target prime: 7\n3    records updated.\n"), std::string::npos) << transcript;
  EXPECT_EQ(ReadRecordFile("r.dat"), Expected({{10, 7}, {8, 7}, {7, 7}}));
}

TEST_F(UpdateTest, NoInputNameClosesTheRecordFile) {
  WriteRecordFile("r.dat", MakeRecords(14, 2));
  Type("r.dat\n\n");
  UpdateCommand();
  EXPECT_FALSE(recordFile.IsOpen());
  EXPECT_EQ(ScriptedTranscript(), "Name of record file: r.dat\nName of input file: \n");
}

TEST_F(UpdateTest, CountsBeyondFiveDigitsStayReadable) {
  const int bound = 100001;
  WriteRecordFile("r.dat", MakeRecords(bound, 2));
  std::string list = "3\n";
  for (int n = 2; n <= bound; ++n) list += std::to_string(n) + "\n";
  Write("in", list);
  Type("r.dat\nin\nn");
  UpdateCommand();
  EXPECT_NE(ScriptedTranscript().find("Target prime: 3\n100000 records updated.\nDone\n"), std::string::npos)
      << ScriptedTranscript();
  const Records r = ReadRecordFile("r.dat");
  EXPECT_EQ(r[1], bound);
  EXPECT_EQ(r[2], 3);
  EXPECT_EQ(r[bound], 3);
}

}  // namespace
