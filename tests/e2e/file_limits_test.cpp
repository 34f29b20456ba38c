// Writes that cannot be completed, driven through the built program: the file-size limit
// (ulimit -f) and a record file shorter than its header says. Every failure ends in the
// run-time error report with its number as the exit code, and nothing written before it is
// lost.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/record_bytes.h"
#include "tests/support/run_program.h"

namespace {

// The extract lines of records 2..last of `records`.
std::string ExtractLines(const std::vector<int32_t>& records, size_t last) {
  std::string lines;
  for (size_t n = 2; n <= last; ++n) {
    if (records[n] < 0) continue;
    char line[40];
    std::snprintf(line, sizeof line, "%6zu%12d\r\n", n, records[n]);
    lines += line;
  }
  return lines;
}

// 2..5000, every third record not processed, the others a target that grows with n.
std::vector<int32_t> Records5000() {
  std::vector<int32_t> records(5001);
  records[0] = 5000;
  records[1] = 5000;
  for (int n = 2; n <= 5000; ++n) records[n] = n % 3 == 0 ? -1 : n * 37;
  return records;
}

TEST(FileLimitProgram, CreatingPastTheLimitIsError101) {
  TempFolder folder;
  const ProgramRun run = RunAliquestWithFileLimit({}, "rfs.rec\ny100000\nq", folder.path(), 8192);
  EXPECT_EQ(run.exitCode, 101) << run.transcript;
  EXPECT_NE(run.transcript.find("Creating file fs.rec...\n"), std::string::npos) << run.transcript;
  EXPECT_NE(run.transcript.find("Runtime error 101 at "), std::string::npos) << run.transcript;
  // Everything up to the limit was written: the header and the first records.
  const std::vector<int32_t> written = RecordValues(folder.Read("fs.rec"));
  ASSERT_EQ(written.size(), 2048u);
  EXPECT_EQ(written[0], 2);
  EXPECT_EQ(written[1], 100000);
  EXPECT_EQ(written[2047], -1);
}

TEST(FileLimitProgram, ExtractCutByTheLimitHoldsEveryByteBeforeIt) {
  TempFolder folder;
  const std::vector<int32_t> records = Records5000();
  folder.Write("r.dat", RecordBytes(records));
  constexpr long Limit = 30000;  // less than the whole extract, more than one line
  const ProgramRun run = RunAliquestWithFileLimit({}, "xr.dat\nlines.txt\n2\n0\nq", folder.path(), Limit);
  EXPECT_EQ(run.exitCode, 101) << run.transcript;
  EXPECT_NE(run.transcript.find("Writing lines.txt...\nRuntime error 101 at "), std::string::npos)
      << run.transcript;
  EXPECT_EQ(folder.Read("lines.txt"), ExtractLines(records, 5000).substr(0, Limit));
}

TEST(FileLimitProgram, ExtractOfAShortFileKeepsTheLinesBeforeError100) {
  TempFolder folder;
  std::vector<int32_t> records = Records5000();
  records.resize(3001);  // the header still promises 5000
  folder.Write("r.dat", RecordBytes(records));
  const ProgramRun run = RunAliquest({}, "xr.dat\nlines.txt\n2\n0\nq", folder.path());
  EXPECT_EQ(run.exitCode, 100) << run.transcript;
  EXPECT_NE(run.transcript.find("Writing lines.txt...\nRuntime error 100 at "), std::string::npos)
      << run.transcript;
  EXPECT_EQ(folder.Read("lines.txt"), ExtractLines(records, 3000));
}

}  // namespace
