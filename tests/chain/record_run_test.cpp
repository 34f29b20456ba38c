// The record-building run in-process: targets against a brute-force reference, the console
// line per start number, the merge and ring ends, stop, listing and resume.
#include "chain/record_run.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bignum/decimal.h"
#include "chain/chain.h"
#include "chain/chain_commands.h"
#include "factor/factorise.h"
#include "tests/records/record_fixture.h"
#include "tests/support/screen_texts.h"
#include "tests/support/scripted_console.h"
#include "tests/support/small_aliquot.h"

namespace {

using RecordRunTest = RecordFixture;

// Where the chain of n ends: the prime before 1, the perfect number, or the smallest member of
// the ring, found by remembering every term (no blocks, no record file).
int32_t ReferenceTarget(uint64_t n) {
  std::map<uint64_t, size_t> seen;
  std::vector<uint64_t> terms;
  for (uint64_t t = n;; t = small_aliquot::Next(t)) {
    if (t == 1) return static_cast<int32_t>(terms.back());
    const auto it = seen.find(t);
    if (it != seen.end()) {
      return static_cast<int32_t>(*std::min_element(terms.begin() + it->second, terms.end()));
    }
    seen[t] = terms.size();
    terms.push_back(t);
  }
}

std::vector<int32_t> ReferenceBody(int32_t bound) {
  std::vector<int32_t> body;
  for (int32_t n = 2; n <= bound; ++n) body.push_back(ReferenceTarget(n));
  return body;
}

constexpr auto& Line = RecordRunLine;

TEST_F(RecordRunTest, FullRunGivesTheTargetOfEveryNumber) {
  constexpr int32_t bound = 275;  // every chain below 276 ends
  WriteRecordFile("r.dat", 2, std::vector<int32_t>(bound - 1, -1));
  Type("");
  BindRecordFile("r.dat");
  BuildRecords();
  const std::vector<int32_t> records = ReadRecords("r.dat");
  const std::vector<int32_t> expected = ReferenceBody(bound);
  ASSERT_EQ(records.size(), expected.size() + 2);
  for (int32_t n = 2; n <= bound; ++n) EXPECT_EQ(records[n], expected[n - 2]) << n;
  EXPECT_EQ(records[0], 2);  // the end of the file leaves the header alone
  const std::string transcript = ScriptedTranscript();
  EXPECT_EQ(transcript.substr(0, 1 + 3 * 30), "\n" + Line(2, "", 2) + Line(3, "", 3) + Line(4, "1", 3));
  EXPECT_NE(transcript.find(Line(6, "", 6)), std::string::npos);
  EXPECT_EQ(transcript.substr(transcript.size() - 21), "End of file reached.\n");
}

TEST_F(RecordRunTest, ChainStopsAtAProcessedNumber) {
  // 12 with 2..11 done: 12, 16, 15, then 9 has a record.
  std::vector<int32_t> body = ReferenceBody(11);
  body.resize(19, -1);  // 2..20
  WriteRecordFile("r.dat", 2, body);
  Type("");
  BindRecordFile("r.dat");
  BuildRecords();
  EXPECT_EQ(ScriptedTranscript().substr(1, 30), Line(12, "3", 3));
  const std::vector<int32_t> records = ReadRecords("r.dat");
  for (const int n : {12, 15, 16}) EXPECT_EQ(records[n], 3) << n;
}

TEST_F(RecordRunTest, AmicablePairEndsAtTheFirstFullBlock) {
  std::vector<int32_t> body(299, 1);  // 2..300 processed, but for the pair
  body[220 - 2] = -1;
  body[284 - 2] = -1;
  WriteRecordFile("r.dat", 2, body);
  Type("");
  BindRecordFile("r.dat");
  BuildRecords();
  EXPECT_EQ(ScriptedTranscript(), "\n" + Line(220, "99", 220) + "End of file reached.\n");
  const std::vector<int32_t> records = ReadRecords("r.dat");
  EXPECT_EQ(records[220], 220);
  EXPECT_EQ(records[284], 220);
}

TEST_F(RecordRunTest, StopSavesThePlaceAndResumeFinishes) {
  constexpr int32_t bound = 10;
  std::vector<int32_t> body = ReferenceBody(5);
  body.resize(bound - 1, -1);
  WriteRecordFile("r.dat", 2, body);
  Type(
      "\x1bny"
      "list.txt\n");  // the Esc is seen at the first term of 6
  BindRecordFile("r.dat");
  BuildRecords();
  EXPECT_EQ(ScriptedTranscript(),
            "\n       6\nContinue ? N\n\nWrite text file? Y\n"
            "Enter filename: list.txt\nWorking ...\n");
  std::vector<int32_t> records = ReadRecords("r.dat");
  EXPECT_EQ(records[0], 5);
  EXPECT_EQ(records[1], bound);
  EXPECT_EQ(records[6], -1);
  EXPECT_EQ(ReadBytes("list.txt"),
            "         2         2\r\n         3         3\r\n"
            "         4         3\r\n         5         5\r\n");
  EXPECT_FALSE(recordFile.IsOpen());
  // Resume: from lastProcessed on, to the end.
  Type("");
  BuildRecords();
  records = ReadRecords("r.dat");
  const std::vector<int32_t> expected = ReferenceBody(bound);
  for (int32_t n = 2; n <= bound; ++n) EXPECT_EQ(records[n], expected[n - 2]) << n;
  EXPECT_EQ(ScriptedTranscript().substr(0, 31), "\n" + Line(6, "", 6));
}

TEST_F(RecordRunTest, ContinueAfterEscShowsTheNumberAgain) {
  WriteRecordFile("r.dat", 5, {2, 3, 3, 5, -1});
  Type("\x1by");
  BindRecordFile("r.dat");
  BuildRecords();
  EXPECT_EQ(ScriptedTranscript(), "\n       6\nContinue ? Y\n" + Line(6, "", 6) + "End of file reached.\n");
}

TEST_F(RecordRunTest, ListingToTheConsoleAndWideFields) {
  WriteRecordFile("r.dat", 2, {-1, 1234567890, 0, -5});
  Type("\x1bnY\n");
  BindRecordFile("r.dat");
  BuildRecords();
  EXPECT_EQ(ScriptedTranscript(),
            "\n       2\nContinue ? N\n\nWrite text file? Y\n"
            "Enter filename: \nWorking ...\n"
            "         31234567890\n         4         0\n");
}

// The run as written out plainly, term by term, with no memory of earlier chains: the console
// lines it shows and the records it leaves. Chain steps come from ChainStep; the ring test is
// the block rule (probe in cell 99, an earlier match in cells 1..98, the smallest member of the
// cells between).
std::string PlainRun(std::vector<int32_t>& records) {
  const int32_t bound = records[1];
  std::string lines = "\n";
  Factorisation factorisation;
  for (int32_t n = 2; n <= bound; ++n) {
    if (records[n] >= 0) continue;
    std::vector<int32_t> members;
    std::vector<BigNumber> block;
    BigNumber current = SmallBig(static_cast<uint64_t>(n));
    BigNumber next = current;
    uint16_t steps = 0;
    int32_t target = 0;
    bool showSteps = true;
    for (;;) {
      block.push_back(current);
      if (block.size() == 100) {
        int i = 98;
        while (i > 0 && CompareBig(block[i - 1], block[98]) != BigEqual) --i;
        if (i > 0) {
          BigNumber smallest = block[98];
          for (int j = i - 1; j <= 98; ++j) {
            if (CompareBig(block[j], smallest) == BigSmaller) smallest = block[j];
          }
          int32_t value = 0;
          target = BigToInt32(smallest, value) ? value : 1;
          break;
        }
        block.clear();
      }
      int32_t m = 0;
      if (BigToInt32(current, m) && m <= bound) {
        if (records[m] >= 0) {
          target = records[m];
          break;
        }
        members.push_back(m);
      }
      // The run's reach past rho and its second look below --resolve-below.
      const FactorControl control = RecordRunFactorControl();
      const uint16_t status = ChainStep(current, next, factorisation, control);
      if (status != FactorComplete) break;  // given up: target 0
      if (CompareBig(next, SmallBig(1)) == BigEqual || CompareBig(next, current) == BigEqual) {
        int32_t value = 0;
        target = BigToInt32(current, value) ? value : 1;
        showSteps = steps != 0;
        break;
      }
      ++steps;
      current = next;
    }
    lines += Line(n, showSteps ? std::to_string(steps) : "", target);
    for (const int32_t member : members) records[member] = target;
  }
  return lines + "End of file reached.\n";
}

TEST_F(RecordRunTest, SameLinesAndRecordsAsThePlainRun) {
  // 2..1000 holds chains that return from above the bound, the ring 220-284, and the open
  // chains from 276 on, whose factoring gives up (one shift only, to keep it short).
  parameters.shiftBound = parameters.initialShift;
  constexpr int32_t bound = 1000;
  std::vector<int32_t> start(bound + 1, -1);
  start[0] = 2;
  start[1] = bound;
  std::vector<int32_t> expected = start;
  const std::string expectedLines = PlainRun(expected);
  WriteRecords("r.dat", start);
  Type("");
  BindRecordFile("r.dat");
  BuildRecords();
  EXPECT_EQ(ScriptedTranscript(), expectedLines);
  EXPECT_EQ(ReadRecords("r.dat"), expected);
}

int pollsLeft = 0;
bool EscOnFirstPoll() { return pollsLeft-- == 0; }

TEST_F(RecordRunTest, EscDuringTheFactorSearch) {
  // 276 reaches a term that needs the factor search after 58 steps, all of them above 280.
  // The question after an Esc in the search is one worker's (several workers pause instead).
  runSettings.threads = 1;
  for (const char answer : {'Y', 'N'}) {
    SCOPED_TRACE(answer);
    std::vector<int32_t> body(279, 1);
    std::fill(body.begin() + (276 - 2), body.end(), -1);
    WriteRecordFile("r.dat", 2, body);
    pollsLeft = 0;
    Type(std::string(1, answer) + "n");
    recordFileOpen = false;
    BindRecordFile("r.dat");
    BuildRecords(EscOnFirstPoll);
    const std::string transcript = ScriptedTranscript();
    const std::vector<int32_t> records = ReadRecords("r.dat");
    if (answer == 'Y') {
      EXPECT_EQ(transcript.substr(0, 77),
                "\n     276       58\nContinue with next number? Y\n" + Line(276, "", 0).substr(0, 29));
      EXPECT_EQ(records[276], 0);
      EXPECT_EQ(records[277], 277);
    } else {
      EXPECT_EQ(transcript, "\n     276       58\nContinue with next number? N\n\nWrite text file? N\n");
      EXPECT_EQ(records[0], 275);
      EXPECT_EQ(records[276], -1);
    }
  }
}

}  // namespace
