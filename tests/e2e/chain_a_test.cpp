// The a command driven through the built program: console transcript and chain file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/factor/strong_pseudoprimes.h"
#include "tests/support/literal_bignum.h"
#include "tests/support/run_program.h"
#include "tests/support/screen_texts.h"

namespace {

const std::string start = menuStartText;

TEST(ChainCommandProgram, FollowsTwelveIntoAChainFile) {
  TempFolder folder;
  const ProgramRun run = RunAliquest({}, "a12\nyq", folder.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.transcript, std::string(start) +
                                "Enter the start number: 12\nWrite to file? Y\n"
                                "   1. 12 = 2^2 * 3\n   2. 16 = 2^4\n   3. 15 = 3 * 5\n"
                                "   4. 9 = 3^2\n   5. 4 = 2^2\n   6. 3 = 3\n\n> ");
  EXPECT_EQ(folder.Read("12"),
            "   1. 12 = 2^2 * 3\r\n   2. 16 = 2^4\r\n   3. 15 = 3 * 5\r\n"
            "   4. 9 = 3^2\r\n   5. 4 = 2^2\r\n   6. 3 = 3\r\n\r\n");
}

TEST(ChainCommandProgram, ContinuesAStoppedFileAndRefusesAFinishedOne) {
  TempFolder folder;
  const std::string stopped = "   1. 12 = 2^2 * 3\r\n   2. 16 = 2^4\r\n   3. 15 = 3 * 5\r\n   4. 9 = \r\n";
  folder.Write("12", stopped);
  ProgramRun run = RunAliquest({}, "a12\nya0012\nyq", folder.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(folder.Read("12"), stopped + "\r\n   4. 9 = 3^2\r\n   5. 4 = 2^2\r\n   6. 3 = 3\r\n\r\n");
  // The empty line that separates the continuation goes into the file only.
  EXPECT_NE(run.transcript.find("Write to file? Y\n   4. 9 = 3^2\n"), std::string::npos) << run.transcript;
  EXPECT_NE(run.transcript.find("Enter the start number: 0012\nWrite to file? Y\n"
                                "Chain file 12 holds no chain to continue.\n> "),
            std::string::npos)
      << run.transcript;
}

TEST(ChainCommandProgram, TypedAheadEscStopsBetweenTerms) {
  TempFolder folder;
  const ProgramRun run = RunAliquest({}, "a12\ny\x1bnq", folder.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.transcript, std::string(start) +
                                "Enter the start number: 12\nWrite to file? Y\n"
                                "   1. 12 = \nContinue? N\n> ");
  EXPECT_EQ(folder.Read("12"), "   1. 12 = \r\n");
}

}  // namespace

namespace {

TEST(ChainFileProgram, ContinuedWithStartCountingZeroKeepsTheIndices) {
  TempFolder folder;
  const ProgramRun run = RunAliquest({}, "p7\n0\n\ra12\ny\x1bna12\nyq", folder.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(folder.Read("12"),
            "   0. 12 = \r\n\r\n   0. 12 = 2^2 * 3\r\n   1. 16 = 2^4\r\n"
            "   2. 15 = 3 * 5\r\n   3. 9 = 3^2\r\n   4. 4 = 2^2\r\n   5. 3 = 3\r\n\r\n");
}

TEST(ChainFileProgram, FileOfAnotherNumberWithTheSameEightDigitsIsNotWritten) {
  TempFolder folder;
  // 100000009 = 149 * 671141, stopped before it is factored; then the prime 100000007.
  const ProgramRun run = RunAliquest({}, "a100000009\ny\x1bna100000007\nyq", folder.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.transcript.find("Enter the start number: 100000007\nWrite to file? Y\n"
                                "Chain file 10000000 holds the chain of 100000009; not written.\n"
                                "   1. 100000007 = 100000007\n\n> "),
            std::string::npos)
      << run.transcript;
  EXPECT_EQ(folder.Read("10000000"), "   1. 100000009 = \r\n");
}

TEST(ChainFileProgram, ChainWhoseNextTermIsTooLargeIsLeftToContinue) {
  TempFolder folder;
  // 3 * 2^510: the divisor sum does not fit 512 bits.
  const std::string n =
      "1005585594745694782468051874865438459560952436544429503329267108279132302255516023260140"
      "5723625177570767523893639864538140315412108959927459825236754563072";
  const ProgramRun run = RunAliquest({}, "a" + n + "\ny" + "a" + n + "\nyq", folder.path());
  EXPECT_EQ(run.exitCode, 0);
  const std::string line = "   1. " + n + " = 2^510 * 3";
  EXPECT_NE(run.transcript.find(line + "\nNext term is too large.\n> "), std::string::npos) << run.transcript;
  // The run ended, not the chain: no empty line closes the file, and the second run goes on
  // from its last term, which stops it the same way.
  EXPECT_EQ(run.transcript.find("holds no chain to continue"), std::string::npos) << run.transcript;
  EXPECT_EQ(folder.Read("10055855"), line + "\r\n\r\n" + line + "\r\n");
}

// A prime p = k 2^58 + 1 with k prime: k by trial division, p by Proth's theorem (k < 2^58, and
// 3^((p-1)/2) = -1 mod p).
std::string ProvenProthPrime(uint64_t k) {
  for (uint64_t d = 2; d * d <= k; ++d) EXPECT_NE(k % d, 0u) << k << " has the divisor " << d;
  BigNumber half{}, p{}, minusOne{}, power{};
  EXPECT_TRUE(literal::DecimalToBig(std::to_string(k), half));
  EXPECT_TRUE(literal::ShiftLeftBig(half, 57));
  p = half;
  EXPECT_TRUE(literal::ShiftLeftBig(p, 1));
  EXPECT_TRUE(literal::AddSmallBig(p, 1));
  literal::DecrementBig(p, minusOne);
  BigNumber three{};
  EXPECT_TRUE(literal::DecimalToBig("3", three));
  literal::PowModBig(three, half, p, power);
  EXPECT_EQ(literal::CompareBig(power, minusOne), BigEqual) << "3 is no Proth witness of " << k;
  return literal::BigToDecimal(p);
}

// A C60 of two proven 30-digit primes whose next term p + q + 1 is prime: the chain ends one
// term after it. A signal while the C60 is factored leaves its line unfinished, and the next
// a goes on from it to the bytes an uninterrupted continuation writes.
TEST(ChainFileProgram, SignalDuringTheFactoringOfAContinuedTermLeavesItUnfinished) {
  const std::string p = ProvenProthPrime(1314907888627);
  const std::string q = ProvenProthPrime(1314907893613);
  BigNumber bp{}, bq{}, n{}, next{};
  ASSERT_TRUE(literal::DecimalToBig(p, bp));
  ASSERT_TRUE(literal::DecimalToBig(q, bq));
  literal::MultiplyBig(bp, bq, n);
  ASSERT_TRUE(literal::AddBig(bp, bq, next));
  ASSERT_TRUE(literal::AddSmallBig(next, 1));
  const std::string term = literal::BigToDecimal(n);
  const std::string nextTerm = literal::BigToDecimal(next);
  ASSERT_EQ(term.size(), 60u);
  const std::string name = term.substr(0, 8);
  const std::string head = "   1. " + term + " = ";
  const std::string stopped = head + "\r\n";
  const std::string input = "a" + term + "\ny";

  TempFolder whole;
  whole.Write(name, stopped);
  const ProgramRun uninterrupted = RunAliquest({"--threads", "1"}, input + "q", whole.path());
  EXPECT_EQ(uninterrupted.exitCode, 0);
  const std::string continued = whole.Read(name).substr(stopped.size());
  EXPECT_TRUE(
      continued == "\r\n" + head + p + " * " + q + "\r\n   2. " + nextTerm + " = " + nextTerm + "\r\n\r\n" ||
      continued == "\r\n" + head + q + " * " + p + "\r\n   2. " + nextTerm + " = " + nextTerm + "\r\n\r\n")
      << continued;

  for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    TempFolder folder;
    folder.Write(name, stopped);
    const ProgramRun cut = RunAliquestUntilFileHolds({"--threads", "1"}, input, folder.path(), name,
                                                     stopped + "\r\n" + head, signal);
    EXPECT_EQ(cut.exitCode, 128 + signal) << signal;
    const std::string unfinished = stopped + "\r\n" + stopped;
    EXPECT_EQ(folder.Read(name), unfinished) << signal;
    if (signal != SIGTERM) continue;
    const ProgramRun again = RunAliquest({"--threads", "1"}, input + "q", folder.path());
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(folder.Read(name), unfinished + continued);
  }
}

// A process killed while it wrote a head leaves the line without its end: the continuation
// ends it before the empty line, so the file reads as every continued one.
TEST(ChainFileProgram, LineLeftWithoutItsEndIsEndedBeforeTheContinuation) {
  TempFolder folder;
  const std::string cut = "   1. 12 = 2^2 * 3\r\n   2. 16 = ";
  folder.Write("12", cut);
  const ProgramRun run = RunAliquest({}, "a12\nyq", folder.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(folder.Read("12"), cut +
                                   "\r\n\r\n   2. 16 = 2^4\r\n   3. 15 = 3 * 5\r\n   4. 9 = 3^2\r\n"
                                   "   5. 4 = 2^2\r\n   6. 3 = 3\r\n\r\n");
}

TEST(ChainFileProgram, ChainFileNameThatIsNoRegularFileIsLeftAlone) {
  const struct {
    const char* kind;
    void (*make)(const std::filesystem::path& path);
  } cases[] = {
      {"pipe", [](const std::filesystem::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"device",
       [](const std::filesystem::path& path) { std::filesystem::create_symlink("/dev/zero", path); }},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    c.make(folder.path() / "28");
    const ProgramRun run = RunAliquest({}, "a28\nyq", folder.path(), 20);
    EXPECT_EQ(run.exitCode, 0) << c.kind;
    EXPECT_EQ(run.transcript, std::string(start) +
                                  "Enter the start number: 28\nWrite to file? Y\n"
                                  "Chain file 28 is not a regular file.\n> ")
        << c.kind;
  }
}

}  // namespace

namespace {

// The product of two primes of 22 and 23 digits (seeded, out of rho's reach) whose sum plus
// one is prime: the chain ends one term later.
TEST(ChainCommandProgram, ContinuesAFileWhoseLastTermIsASemiprimeOf45Digits) {
  const std::string p = "5600944316809081364627";
  const std::string q = "55804775942365566602813";
  BigNumber bp, bq, n, next;
  ASSERT_TRUE(literal::DecimalToBig(p, bp));
  ASSERT_TRUE(literal::DecimalToBig(q, bq));
  literal::MultiplyBig(bp, bq, n);
  ASSERT_TRUE(literal::AddBig(bp, bq, next));  // sigma(p q) - p q = p + q + 1
  ASSERT_TRUE(literal::AddSmallBig(next, 1));
  const std::string term = literal::BigToDecimal(n);
  const std::string nextTerm = literal::BigToDecimal(next);
  ASSERT_EQ(term.size(), 45u);

  TempFolder folder;
  const std::string stopped = "   1. " + term + " = \r\n";
  folder.Write(term.substr(0, 8), stopped);
  const ProgramRun run = RunAliquest({"--threads", "2"}, "a" + term + "\nyq", folder.path());
  EXPECT_EQ(run.exitCode, 0);
  const std::string lines =
      "   1. " + term + " = " + p + " * " + q + "\n   2. " + nextTerm + " = " + nextTerm + "\n\n> ";
  EXPECT_NE(run.transcript.find("Write to file? Y\n" + lines), std::string::npos) << run.transcript;
  EXPECT_EQ(folder.Read(term.substr(0, 8)), stopped + "\r\n   1. " + term + " = " + p + " * " + q +
                                                "\r\n   2. " + nextTerm + " = " + nextTerm + "\r\n\r\n");
}

}  // namespace

namespace {

// Last terms that pass the strong test for each of the first 20 or 24 primes are composites to
// factor, not primes that end the chain: the a command starts factoring them (the first Esc
// stops it between terms and is answered yes, the second stops the factoring).
TEST(ChainCommandProgram, AStrongPseudoprimeLastTermIsFactoredNotTakenForAPrime) {
  for (const StrongPseudoprime& c : {strongPseudoprimes[0], strongPseudoprimes[3]}) {
    const std::string term = c.n;
    TempFolder folder;
    const std::string stopped = "   1. " + term + " = \r\n";
    folder.Write(term.substr(0, 8), stopped);
    const ProgramRun run = RunAliquest({"--threads", "2"}, "a" + term + "\ny\x1by\x1bq", folder.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.transcript.find("Continue? Y\n   1. " + term + " = Terminated by user.\n> "),
              std::string::npos)
        << run.transcript;
    EXPECT_EQ(folder.Read(term.substr(0, 8)), stopped + "\r\n   1. " + term + " = \r\n");
  }
}

}  // namespace
