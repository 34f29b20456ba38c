// The side file of a run on several workers: what is appended, and what a rewrite keeps, is
// what the next run takes in, only where the record file has no record yet.
#include "records/records_ahead.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "records/record_file.h"
#include "tests/records/record_fixture.h"

namespace {

using RecordsAheadTest = RecordFixture;

TEST_F(RecordsAheadTest, AppendedAndRewrittenRecordsAreTakenInWhereNoneIsOnDisk) {
  Records records = MakeRecords(20, 2);
  records[5] = 5;  // on disk already: never overwritten
  WriteRecordFile("r.dat", records);
  BindRecordFile("r.dat");
  {
    RecordsAhead ahead;
    ASSERT_TRUE(ahead.Begin(20));
    ahead.Append({{10, 3}, {11, 7}});
    ahead.Append({{5, 9}, {12, 0}});
    EXPECT_EQ(ahead.Entries(), 4u);
  }
  EXPECT_EQ(TakeInRecordsAhead(), 3);
  EXPECT_FALSE(std::filesystem::exists("r.dat.ahead"));
  Records expected = records;
  expected[10] = 3;
  expected[11] = 7;
  expected[12] = 0;
  EXPECT_EQ(ReadRecords("r.dat"), expected);

  // A rewrite keeps only the records it is given.
  {
    RecordsAhead ahead;
    ASSERT_TRUE(ahead.Begin(20));
    ahead.Append({{14, 3}, {15, 3}});
    ahead.Rewrite({{16, 2}});
    EXPECT_EQ(ahead.Entries(), 1u);
    ahead.Append({{17, 17}});
  }
  EXPECT_FALSE(std::filesystem::exists("r.dat.ahead.part"));
  EXPECT_EQ(TakeInRecordsAhead(), 2);
  expected[16] = 2;
  expected[17] = 17;
  EXPECT_EQ(ReadRecords("r.dat"), expected);

  // Removed: nothing to take in; a foreign file of the name is not replaced.
  {
    RecordsAhead ahead;
    ASSERT_TRUE(ahead.Begin(20));
    ahead.Append({{18, 1}});
    ahead.Remove();
  }
  EXPECT_EQ(TakeInRecordsAhead(), 0);
  WriteRecordFile("r.dat.ahead", MakeRecords(3, 2));
  RecordsAhead foreign;
  EXPECT_FALSE(foreign.Begin(20));
  EXPECT_EQ(TakeInRecordsAhead(), 0);
  EXPECT_TRUE(std::filesystem::exists("r.dat.ahead"));
  RemoveRecordsAhead("r.dat");
  EXPECT_TRUE(std::filesystem::exists("r.dat.ahead"));
}

}  // namespace
