// The e and f commands.
#include <string>
#include <vector>

#include "records/record_file.h"
#include "tests/records/record_fixture.h"
#include "tests/support/scripted_console.h"

namespace {

using ExtendExamineTest = RecordFixture;

TEST_F(ExtendExamineTest, ExtendAppendsNotProcessedAndRewritesBound) {
  // The list starts at record 2, so nine values fill records 2 to 10 and record 1 gets the bound
  // 10. The 5 goes to record 0.
  WriteRecordFile("r.dat", 5, {2, 3, 3, 5, 6, 7, 7, 3, 7});
  Type("r.dat\n12\n");
  ExtendRecordFile();
  // Record 0 keeps its 5, record 1 goes from 10 to 12, and the new records 11 and 12 hold -1.
  const std::vector<int32_t> expected{5, 12, 2, 3, 3, 5, 6, 7, 7, 3, 7, -1, -1};
  EXPECT_EQ(ReadRecords("r.dat"), expected);
  EXPECT_FALSE(recordFile.IsOpen());
  EXPECT_EQ(ScriptedTranscript(),
            "Name of record file: r.dat\n"
            "Old number of records is 10.\n"
            "Enter the new number of records: 12\n"
            "Working ...Done.\n");
}

// A number below the present one does not shorten the file: all eleven records stay, and only the
// bound in record 1 becomes 7.
TEST_F(ExtendExamineTest, LowerNumberRewritesOnlyRecordOne) {
  WriteRecordFile("r.dat", 2, {-1, -1, -1, -1, -1, -1, -1, -1, -1});
  Type("r.dat\n7\n");
  ExtendRecordFile();
  std::vector<int32_t> expected{2, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  EXPECT_EQ(ReadRecords("r.dat"), expected);
  // The next e still counts the physical records.
  ScriptedTypeAhead("3\n");
  // Record 1 now says 7, yet the old number is reported as 10, taken from the file's length
  // without record 0. The name is not typed again because the file stays bound.
  ExtendRecordFile();
  EXPECT_NE(ScriptedTranscript().find("Old number of records is 10.\n"
                                      "Enter the new number of records: 3\n"),
            std::string::npos);
}

TEST_F(ExtendExamineTest, ExtendDotsFollowWorkingAndWrapAtColumnSeventyNine) {
  // The file ends at record 2, so records 3 to 150000 are appended. That range holds 150 multiples
  // of 1000, one for each dot expected below.
  WriteRecordFile("r.dat", 2, {-1});
  Type("r.dat\n150000\n");
  ExtendRecordFile();
  // 150 dots: 67 after "Working ..." and a blank, 78 and a blank, then 5 and "Done.".
  EXPECT_NE(ScriptedTranscript().find("Working ..." + std::string(67, '.') + " \n" + std::string(78, '.') +
                                      " \n" + std::string(5, '.') + "Done.\n"),
            std::string::npos)
      << ScriptedTranscript();
  const std::vector<int32_t> records = ReadRecords("r.dat");
  ASSERT_EQ(records.size(), 150001u);
  EXPECT_EQ(records[1], 150000);
  EXPECT_EQ(records[150000], -1);
}

// Records 0 and 1 are shown as plain values like the others, while -1 and 0 are put into words. A
// number typed in hexadecimal, $5, is echoed as typed but shown in decimal.
TEST_F(ExtendExamineTest, ExamineShowsTheRecord) {
  WriteRecordFile("r.dat", 2, {2, -1, 0, 5, -1, -1, -1, -1, -1});
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {
      {"0", "0: 2"},
      {"1", "1: 10"},
      {"2", "2: 2"},
      {"3", "3: Not yet processed."},
      {"4", "4: Not resolved."},
      {"$5", "5: 5"},
      {"10", "10: Not yet processed."},
  };
  Type("r.dat\n");
  for (const auto& c : cases) {
    ScriptedTypeAhead(std::string(c.typed) + "\n");
    ExamineNumber();
    EXPECT_NE(ScriptedTranscript().find("Number to examine: " + std::string(c.typed) + "\n" + c.shown + "\n"),
              std::string::npos)
        << c.typed;
  }
}

// The file holds records 0 to 3, so 4 is the first number past its end. For -1 the test asks only
// for some error, and x fails earlier, as text that is no number.
TEST_F(ExtendExamineTest, ExamineOutsideTheFileEndsWithAnError) {
  WriteRecordFile("r.dat", 2, {-1, -1});
  Type("r.dat\n4\n");
  EXPECT_EQ(ErrorOf([] { ExamineNumber(); }), 100);
  Type("-1\n");
  EXPECT_NE(ErrorOf([] { ExamineNumber(); }), 0);
  Type("x\n");
  EXPECT_EQ(ErrorOf([] { ExamineNumber(); }), 106);
}

}  // namespace
