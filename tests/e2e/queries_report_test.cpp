// The c, s, t and x commands driven through the built program on a record file that the
// program itself fills (r over 2..1000); what they report is worked out here from the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/record_bytes.h"
#include "tests/support/run_program.h"

namespace {

// Trial division by every d up to the square root. The `<=` matters for squares of primes: 9 is
// caught at d = 3. For 2 and 3 the loop body never runs, so they count as prime.
bool IsPrime(int n) {
  if (n < 2) return false;
  for (int d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

// A format with a single conversion leaves b unused, which printf permits. The result is cut to 63
// characters.
std::string Format(const char* format, double a, double b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// The statistics report of 2..high with the negative list, from the records themselves.
std::string ExpectedStatistics(const std::vector<int32_t>& r, int high) {
  // Keyed in ascending target order, which the stable sort below relies on for ties.
  std::map<int32_t, uint32_t> counts;
  int numbers = 0;
  int primes = 0;
  for (int n = 2; n <= high; ++n) {
    // A negative record holds no result yet, so the number is left out of the total that the
    // percentages divide by.
    if (r[n] < 0) continue;
    ++numbers;
    if (IsPrime(n)) {
      ++primes;
    } else {
      // Only composites are tallied by target; primes have their own line. For records 2, 3, 3, 5
      // of the numbers 2..5 this gives one row, target 3 with count 1 (25 %), and 3 primes (75 %).
      ++counts[r[n]];
    }
  }
  std::vector<std::pair<int32_t, uint32_t>> rows(counts.begin(), counts.end());
  // Most frequent target first; stability keeps equal counts in ascending target order.
  std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.second > b.second; });
  std::string report = "\r\nLow: 2 High: " + std::to_string(high) +
                       "\r\nNumbers in range: " + std::to_string(numbers) + "\r\n\r\n";
  for (const auto& [target, count] : rows) {
    char line[80];
    std::snprintf(line, sizeof line, "%11d %9u   - %6.3f %%\r\n", target, count,
                  static_cast<double>(count) / numbers * 100.0);
    report += line;
  }
  report += "\r\nPrimes in the range: " + std::to_string(primes) + " - " +
            Format("%6.3f %%", static_cast<double>(primes) / numbers * 100.0) + "\r\n";
  report += "\r\nPrimes which are not targets in this range: \r\n\r\n";
  // A prime's own record is not in counts, so a prime is listed unless some composite in the range
  // ends in it. In the 2..5 example that lists 2 and 5.
  for (int p = 2; p <= high; ++p)
    if (IsPrime(p) && counts.count(p) == 0) report += std::to_string(p) + "\r\n";
  return report + "\r\n";
}

TEST(QueriesProgram, ReportsOverAFileTheProgramFilled) {
  TempFolder folder;
  const ProgramRun run = RunAliquest({},
                                     "rrec.dat\ny1000\n"
                                     "c2\n1000\n43\n"
                                     "s2\n1000\nystats.txt\ny"
                                     "t43\n2\n1000\nyfound.txt\n"
                                     "xlines.txt\n2\n1000\n"
                                     "q",
                                     folder.path());
  ASSERT_EQ(run.exitCode, 0) << run.transcript;
  const std::vector<int32_t> r = RecordValues(folder.Read("rec.dat"));
  // Records 0..1000, indexed by the number itself; 0 and 1 are the header, so the loop below
  // starts at 2.
  ASSERT_EQ(r.size(), 1001u);

  int count = 0;
  std::string found;
  std::string lines;
  std::string shown;
  for (int n = 2; n <= 1000; ++n) {
    // Unlike the statistics rows, this count takes in 43 itself if its record is 43.
    if (r[n] == 43) {
      ++count;
      found += std::to_string(n) + "\r\n";
      shown += std::to_string(n) + " ";
    }
    if (r[n] >= 0) {
      char line[40];
      std::snprintf(line, sizeof line, "%6d%12d\r\n", n, r[n]);
      lines += line;
    }
  }
  // With no hits the expected lists would be empty and prove little.
  ASSERT_GT(count, 0);
  // The percentage is of all 999 numbers in 2..1000, whether or not they have a record.
  EXPECT_NE(run.transcript.find("Working ...\n43 occurs " + std::to_string(count) + " times, " +
                                Format("%8.2f", count * 100.0 / 999) + " %.\n> "),
            std::string::npos)
      << run.transcript;
  EXPECT_EQ(folder.Read("stats.txt"), ExpectedStatistics(r, 1000));
  EXPECT_EQ(folder.Read("found.txt"), "\r\nFinding numbers belonging to 43\r\n\r\n" + found +
                                          "\r\nThe target 43 occurs " + std::to_string(count) +
                                          " times between 2 and 1000.\r\n");
  EXPECT_NE(run.transcript.find("Filename: found.txt\n\n" + shown + "\n> "), std::string::npos);
  EXPECT_EQ(folder.Read("lines.txt"), lines);
  EXPECT_NE(run.transcript.find("Writing lines.txt...\n> "), std::string::npos);
}

TEST(QueriesProgram, ShortFileListsWhatIsThereThenFailsWithError100) {
  TempFolder folder;
  // Record 1 promises 50 numbers; the file ends after the record of 20 (all Unresolved).
  std::string bytes;
  // Both header words are 50, written low byte first: 32 00 00 00.
  for (int32_t v : std::vector<int32_t>{50, 50}) {
    for (int b = 0; b < 4; ++b) bytes += static_cast<char>((static_cast<uint32_t>(v) >> (8 * b)) & 0xFF);
  }
  // Nineteen zero records for 2..20 end the file at byte 84, where record 21 would begin.
  bytes += std::string(19 * size_t{4}, '\0');
  folder.Write("short.dat", bytes);
  const ProgramRun run = RunAliquest({}, "tshort.dat\n0\n2\n0\nn" + std::string(19, '\r'), folder.path());
  EXPECT_EQ(run.exitCode, 100);
  std::string shown;
  for (int n = 2; n <= 20; ++n) shown += std::to_string(n) + " ";
  // The numbers found before the failed read must still appear, ahead of the error line.
  EXPECT_NE(run.transcript.find("continue.\n\n" + shown + "\nRuntime error 100 at "), std::string::npos)
      << run.transcript;
}

}  // namespace
