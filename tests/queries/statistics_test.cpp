// The s command: the report rows and their order, the primes line, the negative list, the
// report on a file and on the screen, the storage limit.
#include <string>
#include <vector>

#include "console/parameters.h"
#include "queries/query_commands.h"
#include "queries/target_table.h"
#include "tests/queries/query_fixture.h"

namespace {

// Primes up to `limit` by a sieve of Eratosthenes, independent of the program's own test.
std::vector<bool> Sieve(int limit) {
  // One element more than the limit, so that prime[limit] itself can be read.
  std::vector<bool> prime(static_cast<size_t>(limit) + 1, true);
  prime[0] = false;
  if (limit >= 1) prime[1] = false;
  // Crossing out starts at p * p, since smaller multiples of p have a smaller prime factor and are
  // already gone.
  for (int p = 2; p * p <= limit; ++p)
    if (prime[p])
      for (int q = p * p; q <= limit; q += p) prime[q] = false;
  return prime;
}

// 2..20, last processed 20. Primes 2 3 5 7 11 13 17 19 (their records play no part);
// composites: 3 at 4 9 15, 7 at 8 10 16 18, 6 at 6, 0 at 12, 5 at 20, 14 NotProcessed.
Records SmallFile() {
  // Primes keep the filler 999. A scan that counted their records would show a row for target 999.
  Records r = MakeRecords(20, 20, 999);
  const int targets[][2] = {{4, 3},  {9, 3}, {15, 3}, {8, 7},  {10, 7}, {16, 7},
                            {18, 7}, {6, 6}, {12, 0}, {20, 5}, {14, -1}};
  for (const auto& t : targets) r[t[0]] = t[1];
  return r;
}

// Rows go by falling count, then by rising target, as 0, 5 and 6 show. 2..20 has 19 numbers, but
// 14 is NotProcessed and not counted, so the shares are of 18: 4 / 18 = 22.222 %.
const char smallReportBody[] =
    "Low: 2 High: 20\r\n"
    "Numbers in range: 18\r\n"
    "\r\n"
    "          7         4   - 22.222 %\r\n"
    "          3         3   - 16.667 %\r\n"
    "          0         1   -  5.556 %\r\n"
    "          5         1   -  5.556 %\r\n"
    "          6         1   -  5.556 %\r\n"
    "\r\n"
    "Primes in the range: 8 - 44.444 %\r\n";

// 3, 5 and 7 are missing because they occur as targets; 2, 11, 13, 17 and 19 do not.
const char smallNegativeList[] =
    "\r\n"
    "Primes which are not targets in this range: \r\n"
    "\r\n"
    "2\r\n11\r\n13\r\n17\r\n19\r\n"
    "\r\n";

// The report's CR LF lines as the stream transcript shows them.
std::string OnScreen(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

class StatisticsTest : public QueryFixture {
 protected:
  std::string Run(const Records& records, const std::string& typed) {
    // Tests call Run more than once and some change the settings, so every run starts from the
    // defaults.
    ResetGlobals();
    WriteRecordFile("r.dat", records);
    // The answers must come in the order of the prompts. The y and n answers are single keys
    // without a line end, so in "yrep.txt" the file name follows the key directly.
    Type("r.dat\n" + typed);
    StatisticsCommand();
    // Output must be back on the screen when the command returns.
    EXPECT_FALSE(writingToFile);
    return ScriptedTranscript();
  }
};

TEST_F(StatisticsTest, ReportToAFileByteForByte) {
  const std::string transcript = Run(SmallFile(), "2\n20\nyrep.txt\ny");
  // The file holds the report alone. Progress, "Processing..." and "Sorting" stay in the
  // transcript, which in turn has no report line.
  EXPECT_EQ(Read("rep.txt"), std::string("\r\n") + smallReportBody + smallNegativeList);
  EXPECT_EQ(transcript,
            "Name of record file: r.dat\n"
            "Lower bound > 1: 2\n"
            "Upper bound, 0 for last processed number: 20\n"
            "Write to file? Y\n"
            "Filename: rep.txt\n"
            "Find negative list? Y\n"
            "20\n"
            "Processing...\n"
            "\n"
            "Sorting targets by size...\n");
}

TEST_F(StatisticsTest, ReportOnTheScreenBetweenTheMessages) {
  // The blank line before the progress number 20 is the report's own first line, which the other
  // test finds in the file. On the screen the sorting message also falls between the rows and the
  // negative list.
  const std::string expected = std::string(
                                   "Name of record file: r.dat\n"
                                   "Lower bound > 1: 2\n"
                                   "Upper bound, 0 for last processed number: 20\n"
                                   "Write to file? N\n"
                                   "Find negative list? Y\n"
                                   "\n"
                                   "20\n"
                                   "Processing...\n") +
                               OnScreen(smallReportBody) + "\nSorting targets by size...\n" +
                               OnScreen(smallNegativeList);
  EXPECT_EQ(Run(SmallFile(), "2\n20\nny"), expected);
  // An empty file name sends the report to the screen as well.
  const std::string viaEmptyName = Run(SmallFile(), "2\n20\ny\ny");
  EXPECT_NE(viaEmptyName.find(OnScreen(smallReportBody)), std::string::npos) << viaEmptyName;
}

TEST_F(StatisticsTest, ExampleRowAndEqualCountsInAscendingTargetOrder) {
  // 2..1001: 168 primes; of the 832 composites 120 go to 43, 120 to 7, 100 to 0, 492 to 3.
  Records r = MakeRecords(1100, 1100, 5);
  const std::vector<bool> prime = Sieve(1100);
  int composite = 0;
  for (int n = 2; n <= 1001; ++n) {
    if (prime[n]) continue;
    ++composite;
    // Composites 1 to 120 get 43, 121 to 240 get 7, 241 to 340 get 0 and the other 492 get 3. 43
    // is met before 7, yet 7 must come first in the report, so equal counts cannot simply keep the
    // order of the scan.
    r[n] = composite <= 120 ? 43 : composite <= 240 ? 7 : composite <= 340 ? 0 : 3;
  }
  const std::string transcript = Run(r, "2\n1001\nn\nn");
  // The rows are matched as one block, so a row for the filler 5, left at the primes and above
  // 1001, would break the match.
  EXPECT_NE(transcript.find("Numbers in range: 1000\n\n"
                            "          3       492   - 49.200 %\n"
                            "          7       120   - 12.000 %\n"
                            "         43       120   - 12.000 %\n"
                            "          0       100   - 10.000 %\n\n"
                            "Primes in the range: 168 - 16.800 %\n"),
            std::string::npos)
      << transcript;
}

TEST_F(StatisticsTest, NegativeListHoldsThePrimesThatAreNoTarget) {
  // 2..3000: each composite n gets the largest prime below n / 3 (a spread of targets).
  const int high = 3000;
  const std::vector<bool> prime = Sieve(high);
  Records r = MakeRecords(high, high, 999);
  std::vector<bool> isTarget(high + 1, false);
  for (int n = 2; n <= high; ++n) {
    if (prime[n]) continue;
    // The walk goes down from n / 3 to a prime: 100 starts at 33 and ends at 31.
    int t = n / 3;
    while (t > 2 && !prime[t]) --t;
    r[n] = t;
    // Only numbers from 100 on count, as the run below starts there; targets of smaller composites
    // must not hide a prime from the expected list.
    if (n >= 100) isTarget[t] = true;
  }
  std::string expected = "\nPrimes which are not targets in this range: \n\n";
  // The largest target is 997, from 3000 / 3 = 1000, so every prime above it belongs to the list.
  for (int p = 100; p <= high; ++p)
    if (prime[p] && !isTarget[p]) expected += std::to_string(p) + "\n";
  expected += "\n";
  int targets = 0;
  for (int t = 0; t <= high; ++t) targets += isTarget[t];
  // Both sorts show one dot per 50 entries.
  const std::string dots(targets / 50, '.');
  const std::string transcript = Run(r, "100\n0\nny");
  EXPECT_NE(transcript.find("Processing..." + dots + "\n"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("Sorting targets by size..." + dots + "\n" + expected), std::string::npos)
      << transcript;
}

TEST_F(StatisticsTest, LowerBoundOneCountsTheNumberOne) {
  // Every lower bound below 2 becomes 1. The number 1 raises the total from 18 to 19 but is
  // neither a prime nor a row, so 4 / 19 = 21.053 %.
  for (const char* low : {"1", "0", "-7"}) {
    const std::string transcript = Run(SmallFile(), std::string(low) + "\n20\nny");
    EXPECT_NE(transcript.find("Low: 1 High: 20\nNumbers in range: 19\n\n"
                              "          7         4   - 21.053 %\n"),
              std::string::npos)
        << low << transcript;
    EXPECT_NE(transcript.find("Primes in the range: 8 - 42.105 %\n"), std::string::npos);
    EXPECT_NE(transcript.find("in this range: \n\n2\n11\n13\n17\n19\n\n"), std::string::npos);
  }
}

TEST_F(StatisticsTest, RangeOfOnlyPrimesHasNoRows) {
  // The records of 2 and 3 hold 999, which must appear neither as a row nor in the count. With no
  // targets at all, both primes land in the negative list.
  EXPECT_NE(Run(SmallFile(), "2\n3\nny")
                .find("Low: 2 High: 3\nNumbers in range: 2\n\n\n"
                      "Primes in the range: 2 - 100.000 %\n"
                      "\nSorting targets by size...\n"
                      "\nPrimes which are not targets in this range: \n\n"
                      "2\n3\n\n"),
            std::string::npos);
}

TEST_F(StatisticsTest, EmptyRangeShowsZeroShares) {
  // The last processed number lies below the lower bound.
  const std::string transcript = Run(SmallFile(), "25\n0\nnn");
  EXPECT_NE(transcript.find("Last: 20\n"), std::string::npos) << transcript;
  // 25..20 must show 0 numbers, not a negative count, and shares of 0.000 although there is
  // nothing to divide by.
  EXPECT_NE(transcript.find("Low: 25 High: 20\nNumbers in range: 0\n\n\n"
                            "Primes in the range: 0 -  0.000 %\n"),
            std::string::npos)
      << transcript;
}

TEST_F(StatisticsTest, WarningNamesTheTypedBoundAndHighIsTheLastRecord) {
  Records r = SmallFile();
  // Record 0 is the last processed number. Lowering it to 10 triggers the warning but does not
  // limit the range: 11 to 20 are still counted, hence 18 numbers up to the last record, 20.
  r[0] = 10;
  const std::string transcript = Run(r, "2\n50\nnn");
  EXPECT_NE(transcript.find("Upper bound, 0 for last processed number: 50\n"
                            "Warning: Records are not complete up to 50.\n"
                            "Write to file? N\n"),
            std::string::npos)
      << transcript;
  EXPECT_NE(transcript.find("Low: 2 High: 20\nNumbers in range: 18\n"), std::string::npos);
}

TEST_F(StatisticsTest, CountsAboveSixteenBits) {
  // 2..100000 all Unresolved (a sparse file of zeros): every composite counts under 0.
  const int high = 100000;
  const std::vector<bool> prime = Sieve(high);
  int primes = 0;
  for (int n = 2; n <= high; ++n) primes += prime[n];
  WriteRecordFile("r.dat", {high, high});
  // Only the two header records are written; growing the file fills the rest with zeros. Records 0
  // to high take (high + 1) * 4 bytes.
  std::filesystem::resize_file("r.dat", static_cast<std::uintmax_t>(high + 1) * 4);
  Type("r.dat\n2\n0\nnn");
  StatisticsCommand();
  // The count is right-aligned in nine columns after the blank, so a five-digit one gets four more
  // blanks. 99999 numbers less 9592 primes leave 90407; a 16-bit counter would show 24871.
  const std::string row = "          0 " + std::string(9 - 5, ' ') + std::to_string(high - 1 - primes);
  EXPECT_NE(ScriptedTranscript().find("\n" + row + "   - "), std::string::npos) << ScriptedTranscript();
  EXPECT_NE(ScriptedTranscript().find("Primes in the range: " + std::to_string(primes) + " - "),
            std::string::npos);
}

TEST_F(StatisticsTest, StorageLimitStopsTheScanAtTheNumberThatFilledTheTable) {
  // Every composite has a target of its own; the 10000th composite fills the table.
  const int high = 12000;
  const std::vector<bool> prime = Sieve(high);
  Records r = MakeRecords(high, high, 999);
  int composites = 0;
  int stop = 0;
  for (int n = 2; n <= high; ++n) {
    if (prime[n]) continue;
    // Adding n makes each target different, so every composite takes a new table entry.
    r[n] = 1000000 + n;
    if (++composites == 10000) stop = n;
  }
  const std::string transcript = Run(r, "2\n0\nnn");
  const std::string s = std::to_string(stop);
  // The number that filled the table is still counted and becomes the new upper bound. The 200
  // dots are 10000 entries at one per 50.
  EXPECT_NE(transcript.find(s + "\nMaximum storage reached, adjusting upper bound to " + s +
                            "\n\n"
                            "Processing..." +
                            std::string(200, '.') + "\n"),
            std::string::npos)
      << transcript.substr(0, 600);
  EXPECT_NE(transcript.find("Low: 2 High: " + s + "\n"), std::string::npos);
  // 2..stop holds stop - 1 numbers, and none of them is NotProcessed.
  EXPECT_NE(transcript.find("Numbers in range: " + std::to_string(stop - 1) + "\n"), std::string::npos);
}

TEST_F(StatisticsTest, ALargerTableHoldsEveryTargetOfTheRange) {
  // 25000 composites of their own targets: --targets 30000 keeps them all, and with the
  // default 10000 the scan stops at the 10000th. The rows are checked against a count here.
  const int high = 30000;
  const std::vector<bool> prime = Sieve(high);
  Records r = MakeRecords(high, high, 999);
  int composites = 0;
  int primes = 0;
  int stop = 0;
  for (int n = 2; n <= high; ++n) {
    if (prime[n]) {
      ++primes;
      continue;
    }
    r[n] = 1000000 + n;
    if (++composites == 10000) stop = n;
  }
  ResetGlobals();
  // This must follow ResetGlobals, and the test cannot use Run here, because Run resets the
  // setting. The range has 29999 numbers, so 30000 entries cannot fill up.
  runSettings.targets = 30000;
  WriteRecordFile("r.dat", r);
  Type("r.dat\n2\n0\nnn");
  StatisticsCommand();
  std::string transcript = ScriptedTranscript();
  EXPECT_EQ(transcript.find("Maximum storage reached"), std::string::npos);
  EXPECT_NE(transcript.find("Low: 2 High: 30000\nNumbers in range: 29999\n"), std::string::npos);
  size_t rows = 0;
  // Targets run from 1000004 to 1030000, so all are seven digits starting with 10, right-aligned
  // in eleven columns. A line start, four blanks and "10" therefore marks one row each.
  for (size_t at = transcript.find("\n    10"); at != std::string::npos;
       at = transcript.find("\n    10", at + 1)) {
    ++rows;
  }
  EXPECT_EQ(rows, static_cast<size_t>(composites));
  EXPECT_NE(transcript.find("Primes in the range: " + std::to_string(primes) + " - "), std::string::npos);
  // Run resets the globals first, which puts the default table size back for the same records.
  transcript = Run(r, "2\n0\nnn");  // the default table
  EXPECT_NE(
      transcript.find("Maximum storage reached, adjusting upper bound to " + std::to_string(stop) + "\n"),
      std::string::npos);
}

TEST_F(StatisticsTest, RangesBelowTwoHoldNoPrime) {
  // A negative upper bound must not read as a huge one in the negative list; the number 1
  // belongs to a range only when the range reaches it.
  const struct {
    const char* bounds;
    const char* numbers;
  } cases[] = {{"1\n-5\n", "0"}, {"2\n-2147483647\n", "0"}, {"-3\n1\n", "1"}};
  // In the last case -3 is raised to 1 and the range is just the number 1: one number, no prime.
  for (const auto& c : cases) {
    const std::string transcript = Run(SmallFile(), std::string(c.bounds) + "ny");
    EXPECT_NE(transcript.find(std::string("Numbers in range: ") + c.numbers + "\n"), std::string::npos)
        << c.bounds << transcript;
    // The blank line after the heading is followed at once by the closing one, so the list has no
    // entries.
    EXPECT_NE(transcript.find("in this range: \n\n\n"), std::string::npos) << c.bounds << transcript;
  }
}

}  // namespace
