// The x command: the lines of the processed numbers of a range.
#include <string>

#include "queries/query_commands.h"
#include "tests/queries/query_fixture.h"

namespace {

// Bound 140, last processed 136: 43 at 138, NotProcessed at 133..135 and 137, 0 at 131,
// 7 elsewhere.
Records ExtractFile() {
  // Numbers 138 to 140 hold values although the last processed number is 136, so a typed upper
  // bound can be seen to reach past it.
  Records r = MakeRecords(140, 136, 7);
  r[138] = 43;
  for (int n : {133, 134, 135, 137}) r[n] = -1;
  r[131] = 0;
  return r;
}

std::string Line(int n, int v) {
  char text[40];
  // The longest line is 11 + 12 + 2 characters and the terminator, 26 bytes, which fits the
  // buffer.
  std::snprintf(text, sizeof text, "%6d%12d\r\n", n, v);
  return text;
}

class ExtractTest : public QueryFixture {
 protected:
  std::string Run(const std::string& bounds) {
    ResetGlobals();
    WriteRecordFile("r.dat", ExtractFile());
    // Run is called several times in one test. Without the removal an earlier out.txt could
    // satisfy the check that an empty range still creates the file.
    std::filesystem::remove("out.txt");
    Type("r.dat\nout.txt\n" + bounds);
    ExtractCommand();
    EXPECT_FALSE(recordFile.IsOpen());
    return ScriptedTranscript();
  }
};

TEST_F(ExtractTest, LinesOfARange) {
  EXPECT_EQ(Run("130\n139\n"),
            "Name of record file: r.dat\n"
            "  Enter name of output text file: out.txt\n"
            "Lower bound: 130\n"
            "Upper bound, 0 for last processed number: 139\n"
            "Writing out.txt...\n");
  // The example line: three blanks, 138, ten blanks, 43; NotProcessed numbers have no line.
  EXPECT_EQ(Line(138, 43), "   138          43\r\n");
  // 131 is Unresolved and still gets a line with 0; 133 to 135 and 137 are left out.
  EXPECT_EQ(Read("out.txt"),
            Line(130, 7) + Line(131, 0) + Line(132, 7) + Line(136, 7) + Line(138, 43) + Line(139, 7));
  EXPECT_EQ(ReadRecordFile("r.dat"), ExtractFile());
}

TEST_F(ExtractTest, Bounds) {
  const struct {
    const char* bounds;
    std::string lines;
  } cases[] = {
      {"135\n0\n", Line(136, 7)},                                    // 0: up to lastProcessed
      {"138\n5000\n", Line(138, 43) + Line(139, 7) + Line(140, 7)},  // stops at upperBound
      {"141\n5000\n", ""},                                           // above upperBound: empty
      {"139\n138\n", ""},                                            // L > U: empty
      {"-9\n3\n", Line(2, 7) + Line(3, 7)},                          // never the header
  };
  for (const auto& c : cases) {
    // With -9 as lower bound the first line is for 2, since records 0 and 1 hold the last
    // processed number and the bound.
    const std::string transcript = Run(c.bounds);
    EXPECT_TRUE(std::filesystem::exists("out.txt")) << c.bounds;
    EXPECT_EQ(Read("out.txt"), c.lines) << c.bounds << transcript;
  }
  EXPECT_NE(Run("135\n0\n").find("number: 0\nLast: 136\nWriting out.txt...\n"), std::string::npos);
}

TEST_F(ExtractTest, EmptyNameWritesNothing) {
  WriteRecordFile("r.dat", ExtractFile());
  Type("r.dat\n\n");
  ExtractCommand();
  // The transcript ends at the name prompt, so no bounds are asked for.
  EXPECT_EQ(ScriptedTranscript(), "Name of record file: r.dat\n  Enter name of output text file: \n");
}

TEST_F(ExtractTest, WideNumbersShiftTheColumns) {
  const int32_t bound = 1000001;
  // No value is given for the other numbers, and the expected output has no lines for 999990 to
  // 999998.
  Records r = MakeRecords(bound, bound);
  r[999999] = 1234567;
  r[1000000] = 5;
  r[1000001] = 2147483647;
  WriteRecordFile("w.dat", r);
  Type("w.dat\nout.txt\n999990\n0\n");
  ExtractCommand();
  // 999999 just fills its six columns. 1000000 needs seven, so its value column starts one place
  // further right; nothing is cut.
  EXPECT_EQ(Read("out.txt"),
            "999999     1234567\r\n1000000           5\r\n"
            "1000001  2147483647\r\n");
}

}  // namespace
