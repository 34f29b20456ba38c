// The c command: bounds, the warning, the count and its share.
#include <string>

#include "queries/query_commands.h"
#include "tests/queries/query_fixture.h"

namespace {

// Bound 300, last processed 250: 43 at 2, 10..32 and 201 (25 times in 2..201) and at 202 and
// 260; 0 at 40..44; NotProcessed at 50..59 and from 251 on; 7 elsewhere.
Records CountFile() {
  Records r = MakeRecords(300, 250, 7);
  for (int n = 10; n <= 32; ++n) r[n] = 43;
  for (int n : {2, 201, 202, 260}) r[n] = 43;
  for (int n = 40; n <= 44; ++n) r[n] = 0;
  for (int n = 50; n <= 59; ++n) r[n] = -1;
  for (int n = 251; n <= 300; ++n) r[n] = n == 260 ? 43 : -1;
  return r;
}

class CountTargetTest : public QueryFixture {
 protected:
  std::string Run(const std::string& typed) {
    ResetGlobals();
    WriteRecordFile("r.dat", CountFile());
    Type("r.dat\n" + typed);
    CountTargetCommand();
    return ScriptedTranscript();
  }
};

TEST_F(CountTargetTest, ShareOfTheExampleRange) {
  EXPECT_EQ(Run("2\n201\n43\n"),
            "Name of record file: r.dat\n"
            "Lower bound > 1: 2\n"
            "Upper bound > 2, 0 for last processed number: 201\n"
            "Target to count: 43\n"
            "Working ...\n"
            "43 occurs 25 times,    12.50 %.\n");
  // Nothing is written to the file.
  EXPECT_EQ(ReadRecordFile("r.dat"), CountFile());
}

TEST_F(CountTargetTest, UnfitBoundsAreReadAgainSilently) {
  EXPECT_EQ(Run("1\n-5\n0\n2\n2\n1\n-7\n201\n43\n"),
            "Name of record file: r.dat\n"
            "Lower bound > 1: 1\n-5\n0\n2\n"
            "Upper bound > 2, 0 for last processed number: 2\n1\n-7\n201\n"
            "Target to count: 43\n"
            "Working ...\n"
            "43 occurs 25 times,    12.50 %.\n");
}

TEST_F(CountTargetTest, ZeroUpperBoundIsTheLastProcessedNumber) {
  // 43 occurs 26 times in 2..250: no warning, as the bound is record 0 itself.
  EXPECT_EQ(Run("2\n0\n43\n"),
            "Name of record file: r.dat\n"
            "Lower bound > 1: 2\n"
            "Upper bound > 2, 0 for last processed number: 0\n"
            "Last: 250\n"
            "Target to count: 43\n"
            "Working ...\n"
            "43 occurs 26 times,    10.44 %.\n");
}

TEST_F(CountTargetTest, WarningNamesTheTypedBoundThenTheRangeStopsAtTheLastRecord) {
  // 2..300 holds 299 numbers; 43 occurs 27 times: 2700 / 299 = 9.03.
  EXPECT_EQ(Run("2\n400\n43\n"),
            "Name of record file: r.dat\n"
            "Lower bound > 1: 2\n"
            "Upper bound > 2, 0 for last processed number: 400\n"
            "Target to count: 43\n"
            "Warning: Records are not complete up to 400.\n"
            "Working ...\n"
            "43 occurs 27 times,     9.03 %.\n");
}

TEST_F(CountTargetTest, CountLines) {
  const struct {
    const char* typed;
    const char* result;
  } cases[] = {
      {"50\n59\n-1\n", "-1 occurs 10 times,   100.00 %."},  // NotProcessed numbers
      {"40\n49\n0\n", "0 occurs 5 times,    50.00 %."},     // Unresolved numbers
      {"33\n39\n43\n", "43 occurs 0 times,     0.00 %."},
      {"2\n3\n43\n", "43 occurs 1 times,    50.00 %."},
      // upperBound below the lower bound: an empty range shows 0.00.
      {"301\n500\n43\n", "43 occurs 0 times,     0.00 %."},
      // lastProcessed below the lower bound: likewise.
      {"260\n0\n43\n", "43 occurs 0 times,     0.00 %."},
  };
  for (const auto& c : cases) {
    const std::string transcript = Run(c.typed);
    EXPECT_NE(transcript.find(std::string("Working ...\n") + c.result + "\n"), std::string::npos)
        << c.typed << transcript;
  }
}

TEST_F(CountTargetTest, ProductOfCountAndHundredDoesNotOverflow) {
  // Unresolved numbers (a sparse file of zeros): count * 100 is beyond 32 bits.
  const int32_t bound = 21474838;  // 21474837 numbers: the first count whose product overflows
  WriteRecordFile("big.dat", {bound, bound});
  std::filesystem::resize_file("big.dat", (static_cast<uintmax_t>(bound) + 1) * 4);
  Type("big.dat\n2\n0\n0\n");
  CountTargetCommand();
  EXPECT_NE(ScriptedTranscript().find("0 occurs 21474837 times,   100.00 %.\n"), std::string::npos)
      << ScriptedTranscript();
}

TEST_F(CountTargetTest, NoRecordFileEndsAtOnce) {
  Type("\n");
  CountTargetCommand();
  EXPECT_EQ(ScriptedTranscript(), "Name of record file: \n");
}

TEST_F(CountTargetTest, RangePastTheEndOfAShortFileIsError100) {
  // Record 1 promises 300 numbers but the file holds 100.
  Records r = CountFile();
  r.resize(101);
  WriteRecordFile("r.dat", r);
  Type("r.dat\n2\n0\n43\n");
  EXPECT_EQ(ErrorOf(CountTargetCommand), ErrorReadPastEnd);
}

}  // namespace
