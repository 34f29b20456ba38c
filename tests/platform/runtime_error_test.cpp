/*
 * Checks how a run-time error is reported and numbered. Caught raises an error at a known line,
 * and the tests compare the report's number and place with it; a failing file operation must name
 * its caller's line in the same way. The last test maps errno values to DOS error numbers.
 */
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "platform/files.h"

namespace {

RuntimeError Caught(int number, int& line) {
  // Fail must stay exactly two lines below this one, or the expected line is wrong.
  line = __LINE__ + 2;
  try {
    Fail(number);
  } catch (const RuntimeError& error) {
    return error;
  }
  return {};
}

TEST(RuntimeErrorReport, NumberAndCallSite) {
  int line = 0;
  RuntimeError error = Caught(ErrorNotANumber, line);
  EXPECT_EQ(error.number, 106);
  std::string report = RuntimeErrorReport(error);
  std::smatch match;
  ASSERT_TRUE(
      std::regex_match(report, match, std::regex("Runtime error 106 at ([0-9A-F]{4}):([0-9A-F]{4})\\.")))
      << report;
  char offset[8];
  // The second half of the place is the line number in four hexadecimal digits.
  std::snprintf(offset, sizeof offset, "%04X", line);
  EXPECT_EQ(match[2].str(), offset);
  // 32-bit FNV-1a of "runtime_error_test.cpp" is 0xFBA6FE44; its halves exclusive-ored: 05E2.
  EXPECT_EQ(match[1].str(), "05E2");

  // The same call site gives the same text; another number keeps the place.
  EXPECT_EQ(RuntimeErrorReport(Caught(ErrorNotANumber, line)), report);
  std::string two = RuntimeErrorReport(Caught(ErrorFileNotFound, line));
  // "Runtime error 106" is 17 characters long, so the rest, from " at" on, must match. Numbers are
  // padded to three digits.
  EXPECT_EQ(two, "Runtime error 002" + report.substr(17));
}

// A failing file operation names the line that called it, not a line inside the file code.
TEST(RuntimeErrorReport, FileOperationNamesItsCaller) {
  RecordIo records;
  int line = 0;
  try {
    // The call to Open must stay on the very next line.
    line = __LINE__ + 1;
    records.Open((std::filesystem::temp_directory_path() / "no-such-folder-x" / "r.dat").string());
    FAIL() << "opened a file in a missing folder";
  } catch (const RuntimeError& error) {
    char expected[48];
    std::snprintf(expected, sizeof expected, "Runtime error 003 at 05E2:%04X.", line);
    EXPECT_EQ(RuntimeErrorReport(error), expected);
  }
}

TEST(DosErrorFromErrno, Numbers) {
  auto folder = std::filesystem::temp_directory_path();
  // ENOENT alone does not tell a missing file from a missing folder, so the path decides: 2 when
  // its folder exists, 3 when it does not.
  struct Case {
    int err;
    std::string path;
    int number;
  } cases[] = {
      {ENOENT, "missing.dat", 2},
      {ENOENT, (folder / "missing.dat").string(), 2},
      {ENOENT, (folder / "no-such-folder-x" / "missing.dat").string(), 3},
      {ENOTDIR, "a/b", 3},
      {EMFILE, "x", 4},
      {ENFILE, "x", 4},
      {EACCES, "x", 5},
      {EPERM, "x", 5},
      {EROFS, "x", 5},
      {EISDIR, "x", 5},
      {ENOSPC, "x", 101},
      {EDQUOT, "x", 101},
      {EFBIG, "x", 101},
      {EIO, "x", 101},
  };
  for (const Case& c : cases) EXPECT_EQ(DosErrorFromErrno(c.err, c.path), c.number) << c.err << " " << c.path;
}

}  // namespace
