// The record-building run on several workers in-process: the file and the run lines are those
// of one worker, for a fresh file, a file with records of its own, and after a stop.
#include <cstdint>
#include <string>
#include <vector>

#include "chain/chain_commands.h"
#include "console/parameters.h"
#include "tests/records/record_fixture.h"
#include "tests/support/scripted_console.h"

namespace {

class RecordRunThreads : public RecordFixture {
 protected:
  struct Outcome {
    std::string transcript;
    std::vector<int32_t> records;
  };

  // Runs `keys` on a copy of `records` with `threads` workers.
  Outcome Run(const std::vector<int32_t>& records, unsigned threads, std::string_view keys = "") {
    WriteRecords("r.dat", records);
    runSettings.threads = threads;
    Type(keys);
    recordFileOpen = false;
    BindRecordFile("r.dat");
    BuildRecords();
    recordFile.Close();
    return {ScriptedTranscript(), ReadRecords("r.dat")};
  }
};

TEST_F(RecordRunThreads, SameFileAndLinesWithOneTwoAndEightWorkers) {
  // Rings (220, 1184), perfect numbers (6, 28, 496), merges into every kind of end, and with
  // one attempt per factor search, families left unresolved (276, 552, ...).
  parameters.shiftBound = parameters.initialShift;
  const std::vector<int32_t> fresh = MakeRecords(5000, 2);
  const Outcome one = Run(fresh, 1);
  ASSERT_EQ(one.records[220], 220);
  ASSERT_EQ(one.records[1210], 1184);
  ASSERT_EQ(one.records[496], 496);
  ASSERT_EQ(one.records[276], 0);
  ASSERT_EQ(one.records[0], 2);  // "End of file reached." leaves the header alone
  for (const unsigned threads : {2u, 8u}) {
    SCOPED_TRACE(threads);
    const Outcome many = Run(fresh, threads);
    EXPECT_EQ(many.records, one.records);
    EXPECT_EQ(many.transcript, one.transcript);
  }
}

TEST_F(RecordRunThreads, SameFileWithAnEffortPastRho) {
  // 1848 climbs to a cofactor rho cannot split; past rho its chain ends at 43.
  const Records fresh = MakeRecords(1900, 1840);
  runSettings.effortDigits = 0;
  ASSERT_EQ(Run(fresh, 1).records[1848], 0);
  runSettings.effortDigits = 30;
  const Outcome one = Run(fresh, 1);
  ASSERT_EQ(one.records[1848], 43);
  const Outcome many = Run(fresh, 8);
  EXPECT_EQ(many.records, one.records);
  EXPECT_EQ(many.transcript, one.transcript);
}

TEST_F(RecordRunThreads, RecordsAlreadyInTheFileDecideAsForOneWorker) {
  // A file some earlier run left: every third number holds a record, some of them a target no
  // chain of today's parameters gives (7 for the multiples of 9), which the chains that meet
  // them take over.
  std::vector<int32_t> records = MakeRecords(3000, 2);
  for (int32_t n = 3; n <= 3000; n += 3) records[n] = n % 9 == 0 ? 7 : 0;
  records[0] = 1500;  // resumed from the middle
  const Outcome one = Run(records, 1);
  const Outcome many = Run(records, 8);
  EXPECT_EQ(many.records, one.records);
  EXPECT_EQ(many.transcript, one.transcript);
}

TEST_F(RecordRunThreads, EscStopsEveryWorkerAndTheRunResumes) {
  // Esc before the first chain (Y: on with no record changed), Esc again at the next start
  // number (N): the header names the number before it, nothing else is written, and the
  // resumed run on eight workers finishes the file one worker finishes.
  const std::vector<int32_t> fresh = MakeRecords(2000, 2);
  const Outcome oneStopped = Run(fresh, 1, "\x1bY\x1bNn");
  const Outcome manyStopped = Run(fresh, 8, "\x1bY\x1bNn");
  EXPECT_EQ(manyStopped.transcript, oneStopped.transcript);
  EXPECT_EQ(manyStopped.transcript, "\n       2\nContinue ? Y\n       2" + std::string(9 + 11, ' ') +
                                        "2\n       3\nContinue ? N\n\nWrite text file? N\n");
  EXPECT_EQ(manyStopped.records, oneStopped.records);
  EXPECT_EQ(manyStopped.records[0], 2);
  EXPECT_EQ(manyStopped.records[3], -1);

  const Outcome oneResumed = Run(oneStopped.records, 1);
  const Outcome manyResumed = Run(manyStopped.records, 8);
  EXPECT_EQ(manyResumed.records, oneResumed.records);
  EXPECT_EQ(manyResumed.transcript, oneResumed.transcript);
  EXPECT_EQ(manyResumed.records, Run(fresh, 1).records);
}

}  // namespace
