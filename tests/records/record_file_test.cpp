// Naming, creating and re-opening the record file; the record operations.
#include "records/record_file.h"

#include <string>
#include <vector>

#include "tests/records/record_fixture.h"
#include "tests/support/scripted_console.h"

namespace {

using RecordFileTest = RecordFixture;

TEST_F(RecordFileTest, CreatesHeaderAndNotProcessedRecords) {
  // The y is taken as a single key without <RET>, so the bound follows it directly.
  Type("rec.dat\ny10\n");
  ASSERT_TRUE(OpenRecordFile());
  EXPECT_TRUE(recordFileOpen);
  EXPECT_EQ(recordFileName, "rec.dat");
  EXPECT_EQ(upperBound, 10);
  // Eleven records, 0 to 10, of 4 bytes each.
  EXPECT_EQ(ReadBytes("rec.dat").size(), 44u);
  const std::vector<int32_t> expected{2, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  EXPECT_EQ(ReadRecords("rec.dat"), expected);
  // The file is left at record 0, so a caller that reads on without a seek starts with the header.
  EXPECT_EQ(recordFile.Position(), 0);
  EXPECT_EQ(ScriptedTranscript(),
            "Name of record file: rec.dat\n"
            "File does not exist. Create new file? Y\n"
            "Enter upper bound: 10\n"
            "Creating file rec.dat...\n"
            " Done.\n");
}

TEST_F(RecordFileTest, BoundsBelowTwoGiveOnlyTheHeader) {
  for (const int bound : {1, 0, -5}) {
    SCOPED_TRACE(bound);
    // The names become h6.dat, h5.dat and h0.dat. Each must be new, or the creation question would
    // not come.
    const std::string name = "h" + std::to_string(bound + 5) + ".dat";
    // With the flag still set from the previous round, the name would not be asked again.
    recordFileOpen = false;
    Type(name + "\ny" + std::to_string(bound) + "\n");
    ASSERT_TRUE(OpenRecordFile());
    // The bound is stored as typed, even when it is negative.
    EXPECT_EQ(ReadRecords(name), (std::vector<int32_t>{2, bound}));
    EXPECT_EQ(ScriptedTranscript(), "Name of record file: " + name +
                                        "\nFile does not exist. Create new file? Y\n"
                                        "Enter upper bound: " +
                                        std::to_string(bound) + "\nCreating file " + name + "...\n Done.\n");
  }
}

TEST_F(RecordFileTest, FullLineOfDotsHoldsSeventyEightDots) {
  Type("big.dat\nY77000\n");
  ASSERT_TRUE(OpenRecordFile());
  const std::string transcript = ScriptedTranscript();
  EXPECT_NE(transcript.find("Creating file big.dat...\n" + std::string(78, '.') + "\n Done.\n"),
            std::string::npos)
      << transcript;
  const std::vector<int32_t> records = ReadRecords("big.dat");
  // Records 0 to 77000, so one more than the bound.
  ASSERT_EQ(records.size(), 77001u);
  EXPECT_EQ(records[1], 77000);
  EXPECT_EQ(records[77000], -1);
}

TEST_F(RecordFileTest, DeclinedCreationLeavesNoFileAndAsksAgain) {
  // Keys other than y and n are ignored without a bell.
  Type(
      "nope.dat\nxqN"
      "nope.dat\nn");
  EXPECT_FALSE(OpenRecordFile());
  EXPECT_FALSE(recordFileOpen);
  EXPECT_FALSE(Exists("nope.dat"));
  // Declining leaves the file unbound, so this second call asks for the name again and takes the
  // rest of the typed text.
  EXPECT_FALSE(OpenRecordFile());
  EXPECT_EQ(ScriptedTranscript(),
            "Name of record file: nope.dat\nFile does not exist. Create new file? N\n"
            "Name of record file: nope.dat\nFile does not exist. Create new file? N\n");
}

TEST_F(RecordFileTest, EmptyNameReturnsAtOnce) {
  Type("\n");
  EXPECT_FALSE(OpenRecordFile());
  EXPECT_EQ(ScriptedTranscript(), "Name of record file: \n");
}

// The error comes after creation was agreed to. A file left behind would count as existing at the
// next start and be opened without a valid header.
TEST_F(RecordFileTest, MistypedBoundLeavesNoFileBehind) {
  Type("bad.dat\nyten\n");
  EXPECT_EQ(ErrorOf([] { OpenRecordFile(); }), 106);
  EXPECT_FALSE(Exists("bad.dat"));
}

TEST_F(RecordFileTest, NameIsAskedOncePerRun) {
  WriteRecordFile("old.dat", 2, {-1, -1});
  Type("old.dat\n");
  ASSERT_TRUE(OpenRecordFile());
  // Moving away from record 0 first makes the position check below prove that the second call
  // rewinds the open file.
  recordFile.Seek(2);
  ASSERT_TRUE(OpenRecordFile());  // nothing typed is left: a second question would fail
  EXPECT_EQ(recordFile.Position(), 0);
  EXPECT_EQ(ScriptedTranscript(), "Name of record file: old.dat\n");
}

TEST_F(RecordFileTest, CommandLineBindingOpensExistingFileOnly) {
  WriteRecordFile("given.dat", 2, {-1});
  Type("");
  BindRecordFile("given.dat");
  EXPECT_TRUE(recordFileOpen);
  // Binding sets the flag but not the name, and the flag alone keeps OpenRecordFile from asking.
  EXPECT_TRUE(recordFileName.empty());
  ASSERT_TRUE(OpenRecordFile());
  EXPECT_EQ(recordFile.Read(), 2);
  // The flag is cleared before a missing file is bound, which ends with an error instead of an
  // offer to create it.
  recordFileOpen = false;
  EXPECT_EQ(ErrorOf([] { BindRecordFile("missing.dat"); }), 2);
}

TEST_F(RecordFileTest, RecordOperations) {
  // The values fill records 2 to 7. The negative ones, -7 and the lowest 32-bit value as well as
  // -1, count as not processed, while 0 counts as processed.
  WriteRecordFile("ops.dat", 2, {-1, -7, 0, 1, 220, -2147483647 - 1});
  Type("");
  BindRecordFile("ops.dat");
  const struct {
    int32_t n;
    bool processed;
  } cases[] = {{2, false}, {3, false}, {4, true}, {5, true}, {6, true}, {7, false}};
  for (const auto& c : cases) EXPECT_EQ(IsProcessed(c.n), c.processed) << c.n;
  int32_t value = 0;
  ReadRecord(value, 6);
  EXPECT_EQ(value, 220);
  // Reading record 6 leaves the position at 7. The record operations move the file on and do not
  // restore its place.
  EXPECT_EQ(recordFile.Position(), 7);
  // The value comes first and the record number second: 284 replaces the -7 in record 3.
  WriteRecord(284, 3);
  EXPECT_EQ(recordFile.Position(), 4);
  // The file is read back while recordFile is still open, so a write held in a buffer would show
  // here as the old -7.
  EXPECT_EQ(ReadRecords("ops.dat")[3], 284);  // on disk at once
  // Record 7 is the last, so 8 already fails, with the same error as the far 1000 below.
  EXPECT_EQ(ErrorOf([] { IsProcessed(8); }), 100);
  EXPECT_EQ(ErrorOf([] {
              int32_t v;
              ReadRecord(v, 1000);
            }),
            100);
  EXPECT_NE(ErrorOf([] {
              int32_t v;
              ReadRecord(v, -1);
            }),
            0);
}

}  // namespace
