// The s command: how the processed numbers of a range spread over their targets, the primes
// of the range, and on request the primes that are no number's target.
#include <string>

#include "console/console_primitives.h"
#include "console/parameters.h"
#include "console/prompts.h"
#include "console/typed_number.h"
#include "factor/factorise.h"
#include "platform/console.h"
#include "platform/files.h"
#include "queries/progress_number.h"
#include "queries/query_commands.h"
#include "queries/range_sieve.h"
#include "queries/target_table.h"
#include "records/record_file.h"
#include "records/record_scan.h"
#include "records/report_dialogue.h"

namespace {

struct RangeCounts {
  int32_t low = 0;
  int32_t high = 0;     // lowered to the stop number when the table fills
  int32_t numbers = 0;  // processed numbers of the range (and 1 when the range starts there)
  int32_t primes = 0;
};

// A share of the range in "%6.3f"; an empty range shows 0.000.
void WriteShare(TextOutput& report, uint32_t part, int32_t numbers) {
  const double share = numbers > 0 ? static_cast<double>(part) / numbers * 100.0 : 0.0;
  report.WriteReal(share, 6, 3);
  report.Write(" %");
}

void ScanRange(TargetTable& table, RangeCounts& counts) {
  int64_t start = counts.low;
  if (counts.low == 1) {
    // 1 belongs to the range (when the range reaches it) but is neither a prime nor
    // anybody's chain.
    start = 2;
    if (counts.high >= 1) counts.numbers = 1;
  }
  ProgressNumber progress;
  BeginProgressNumber(progress);
  if (start > counts.high) return;
  // The same answers as the probable-prime test, which is exact for every record number.
  RangeSieve primes(start, counts.high);
  RecordScan scan;
  BeginRecordScan(scan, start, counts.high);
  for (int64_t n = start; n <= counts.high; ++n) {
    ShowProgressNumber(progress, n);
    const int32_t value = NextRecord(scan);
    if (value < 0) continue;
    ++counts.numbers;
    const int32_t number = static_cast<int32_t>(n);
    if (primes.IsPrime(n)) {
      ++counts.primes;
    } else {
      AddTarget(table, value);
    }
    if (table.entryCount == table.capacity) {
      ConsoleWriteLineEnd();
      ConsoleWrite("Maximum storage reached, adjusting upper bound to ");
      ConsoleWriteInt(n);
      ConsoleWriteLineEnd();
      counts.high = number;
      return;
    }
  }
}

void WriteReportBody(TextOutput& report, const TargetTable& table, const RangeCounts& counts) {
  report.Write("Low: ");
  report.WriteInt(counts.low);
  report.Write(" High: ");
  report.WriteInt(counts.high);
  report.WriteLineEnd();
  report.Write("Numbers in range: ");
  report.WriteInt(counts.numbers);
  report.WriteLineEnd();
  report.WriteLineEnd();
  for (int32_t i = 1; i <= table.entryCount; ++i) {
    report.WriteInt(table.entry[i].target, 11);
    report.Write(" ");
    report.WriteInt(table.entry[i].count, 9);
    report.Write("   - ");
    WriteShare(report, table.entry[i].count, counts.numbers);
    report.WriteLineEnd();
  }
  report.WriteLineEnd();
  report.Write("Primes in the range: ");
  report.WriteInt(counts.primes);
  report.Write(" - ");
  WriteShare(report, static_cast<uint32_t>(counts.primes), counts.numbers);
  report.WriteLineEnd();
}

// The primes of the range that no entry holds as its target; the table is in ascending
// order of target, so primes and targets are walked side by side.
void WriteNegativeList(TextOutput& report, const TargetTable& table, const RangeCounts& counts) {
  report.WriteLineEnd();
  report.Write("Primes which are not targets in this range: ");
  report.WriteLineEnd();
  report.WriteLineEnd();
  // The primes from the lower bound (from 2 when it is 1) up to the upper bound, from the sieve,
  // as NextPrime would step through them. A negative upper bound holds no prime.
  const int64_t from = counts.low > 1 ? counts.low : 2;
  const int32_t m = table.entryCount;
  int32_t j = 1;
  if (counts.high >= from) {
    RangeSieve primes(from, counts.high);
    for (int64_t prime = primes.NextPrime(from - 1); prime != 0; prime = primes.NextPrime(prime)) {
      const int32_t p = static_cast<int32_t>(prime);
      while (j < m && table.entry[j].target < p) ++j;
      const bool listed = m > 0 && table.entry[j].target == p;
      if (!listed) {
        report.WriteInt(p);
        report.WriteLineEnd();
      }
    }
  }
  report.WriteLineEnd();
}

}  // namespace

void StatisticsCommand() {
  if (!OpenRecordFile()) return;
  const std::unique_ptr<TargetTable> table = NewTargetTable(runSettings.targets);
  // Records 0 and 1 are the header: the smallest number of a range is 1.
  RecordRange range = AskRecordRange("Lower bound > 1: ", 1);
  FitRangeToFile(range, true);
  const std::string name = AskReportName();
  const bool negativeList = AskYesNo("Find negative list");
  TextOutput report;
  OpenReport(report, name);
  report.WriteLineEnd();

  RangeCounts counts;
  counts.low = range.low;
  counts.high = range.high;
  ScanRange(*table, counts);

  ConsoleWriteLineEnd();
  ConsoleWrite("Processing...");
  ConsoleFlush();
  SortByCount(*table);
  ConsoleWriteLineEnd();
  WriteReportBody(report, *table, counts);

  if (negativeList) {
    ConsoleWriteLineEnd();
    ConsoleWrite("Sorting targets by size...");
    ConsoleFlush();
    SortByTarget(*table);
    ConsoleWriteLineEnd();
    WriteNegativeList(report, *table, counts);
  }
  report.Close();
  writingToFile = false;
}
