// The a command driven through the built program: console transcript and chain file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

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

namespace {

// Products of known primes just below 2^512 whose next term is 2^512 or more: the chain file's
// last term is continued, its line written in full, and then the run ends with "Next term is
// too large.". Factoring such a term from scratch (Mersenne primes of 19 to 39 digits in it)
// would take minutes; from what its line lists it takes nothing but the checks.
literal::Wide Times(const literal::Wide& a, const literal::Wide& b) { return literal::MultiplyWide(a, b); }

literal::Wide PowerOfTwoWide(int k) {
  literal::Wide w{};
  w.length = static_cast<uint16_t>(2 * (k / 16 + 1));
  w.word[k / 16] = static_cast<uint16_t>(1u << (k % 16));
  return w;
}

literal::Wide SmallWide(uint64_t v) {
  BigNumber n{};
  n.length = 8;
  for (int i = 0; i < 4; ++i) n.word[i] = static_cast<uint16_t>(v >> (16 * i));
  while (n.length > 2 && n.word[n.length / 2 - 1] == 0) n.length = static_cast<uint16_t>(n.length - 2);
  return literal::ToWide(n);
}

std::string Text(const literal::Wide& w) {
  BigNumber n{};
  EXPECT_TRUE(literal::FromWide(w, n));
  return literal::BigToDecimal(n);
}

// 2^k * the primes (each q < 2^64 or 2^p - 1 given by p, with `mersenne`) * `another` prime,
// with the largest k that keeps the term below 2^512; the test fails unless its next term is
// 2^512 or more.
struct Prime {
  uint64_t value;  // the prime, or p for 2^p - 1
  bool mersenne;
};
literal::Wide PrimeWide(const Prime& q) {
  if (!q.mersenne) return SmallWide(q.value);
  return literal::AbsDiffWide(PowerOfTwoWide(static_cast<int>(q.value)), SmallWide(1));
}

std::string BuildKnownTerm(const std::vector<Prime>& primes, std::string& powerOfTwo,
                           const literal::Wide& another = SmallWide(1)) {
  literal::Wide odd = another;  // one more prime, or 1
  literal::Wide sigmaOdd =
      literal::AddWide(another, SmallWide(another.length == 2 && another.word[0] == 1 ? 0 : 1));
  for (const Prime& q : primes) {
    odd = Times(odd, PrimeWide(q));
    sigmaOdd = Times(sigmaOdd, literal::AddWide(PrimeWide(q), SmallWide(1)));
  }
  const literal::Wide limit = PowerOfTwoWide(512);
  int k = 1;
  while (literal::CompareWide(Times(PowerOfTwoWide(k + 1), odd), limit) == BigSmaller) ++k;
  const literal::Wide n = Times(PowerOfTwoWide(k), odd);
  const literal::Wide sigma =
      Times(literal::AbsDiffWide(PowerOfTwoWide(k + 1), SmallWide(1)), sigmaOdd);  // sigma(2^k) sigma(odd)
  EXPECT_NE(literal::CompareWide(literal::AbsDiffWide(sigma, n), limit), BigSmaller)
      << "next term below 2^512";
  EXPECT_EQ(literal::CompareWide(n, limit), BigSmaller);
  powerOfTwo = "2^" + std::to_string(k);
  return Text(n);
}

std::string Texts(const std::vector<Prime>& primes) {
  std::string text;
  for (const Prime& q : primes) text += " * " + Text(PrimeWide(q));
  return text;
}

// Known primes: every 2^p - 1 here is a Mersenne prime; the others are checked by trial
// division.
TEST(ChainCommandProgram, AFullyFactoredLastTermOf154DigitsIsContinuedFromItsFactors) {
  // The primes as a factor search would find them, not ascending: the line keeps their order.
  const std::vector<Prime> odd = {{3, false},    {7, false},      {31, false},     {127, false},
                                  {8191, false}, {131071, false}, {524287, false}, {31, true},
                                  {127, true},   {61, true},      {107, true},     {89, true}};
  std::string two;
  const std::string term = BuildKnownTerm(odd, two);
  ASSERT_EQ(term.size(), 154u);
  const std::string listed = two + Texts(odd);
  TempFolder folder;
  const std::string name = term.substr(0, 8);
  const std::string stopped = "   1. " + term + " = " + listed + "\r\n";
  folder.Write(name, stopped);
  const ProgramRun run = RunAliquest({"--threads", "2"}, "a" + term + "\nyq", folder.path());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.transcript.find("Write to file? Y\n   1. " + term + " = " + listed +
                                "\nNext term is too large.\n> "),
            std::string::npos)
      << run.transcript;
  EXPECT_EQ(folder.Read(name), stopped + "\r\n   1. " + term + " = " + listed + "\r\n");
}

// The databases' unfinished form: the line lists the primes known (2^k, 3, 5, 7, the Mersenne
// primes of 27 and 39 digits and a proven prime of 43 digits from the strong-pseudoprime
// tests) and leaves out the composite cofactor, a product of two primes of 31 and 32 bits.
// Only that cofactor is factored, at once; factoring the whole term would leave a C82 of two
// of the known primes to split. The line is then written in full, its primes ascending.
TEST(ChainCommandProgram, APartlyFactoredLastTermIsFinishedByFactoringOnlyItsCofactor) {
  const uint64_t p = 1073741827;  // the least prime above 2^30
  const uint64_t q = 2147483659;  // the least prime above 2^31
  for (uint64_t d = 2; d * d <= q; ++d) {
    ASSERT_NE(p % d, 0u);
    ASSERT_NE(q % d, 0u);
  }
  BigNumber p43{};
  ASSERT_TRUE(literal::DecimalToBig(strongPseudoprimes[2].p1, p43));
  const std::vector<Prime> known = {{3, false}, {5, false}, {7, false}, {89, true}, {127, true}};
  std::vector<Prime> all = known;
  all.push_back({p, false});
  all.push_back({q, false});
  std::string two;
  const std::string term = BuildKnownTerm(all, two, literal::ToWide(p43));
  ASSERT_EQ(term.size(), 154u);
  const std::string big = strongPseudoprimes[2].p1;
  const std::vector<Prime> ascending = {{3, false}, {5, false}, {7, false}, {p, false},
                                        {q, false}, {89, true}, {127, true}};
  TempFolder folder;
  const std::string name = term.substr(0, 8);
  const std::string stopped = "   1. " + term + " = " + two + Texts(known) + " * " + big + "\r\n";
  folder.Write(name, stopped);
  const ProgramRun run = RunAliquest({"--threads", "2"}, "a" + term + "\nyq", folder.path());
  EXPECT_EQ(run.exitCode, 0);
  const std::string full = two + Texts(ascending) + " * " + big;
  EXPECT_NE(
      run.transcript.find("Write to file? Y\n   1. " + term + " = " + full + "\nNext term is too large.\n> "),
      std::string::npos)
      << run.transcript;
  EXPECT_EQ(folder.Read(name), stopped + "\r\n   1. " + term + " = " + full + "\r\n");
}

// What a last line lists is taken only when it checks; otherwise the term is factored as if
// the line were unfinished. A line of known primes interrupted while its cofactor was
// factored leaves them on the line before, from where they are taken again.
TEST(ChainFileProgram, ListedFactorsOfTheLastTermAreTakenOnlyWhenTheyCheck) {
  const std::string rest =
      "   2. 16 = 2^4\r\n   3. 15 = 3 * 5\r\n   4. 9 = 3^2\r\n   5. 4 = 2^2\r\n   6. 3 = 3\r\n\r\n";
  const struct {
    const char* name;
    std::string file;
    std::string continued;  // the continued first line
  } cases[] = {
      {"complete, in another order", "   1. 12 = 3 * 2^2\r\n", "   1. 12 = 3 * 2^2\r\n"},
      {"known primes", "   1. 12 = 3\r\n", "   1. 12 = 2^2 * 3\r\n"},
      {"known primes, then an unfinished continuation", "   1. 12 = 2\r\n\r\n   1. 12 = \r\n",
       "   1. 12 = 2^2 * 3\r\n"},
      {"a factor that does not divide", "   1. 12 = 5\r\n", "   1. 12 = 2^2 * 3\r\n"},
      {"a composite factor", "   1. 12 = 4 * 3\r\n", "   1. 12 = 2^2 * 3\r\n"},
      {"text that is no factorisation", "   1. 12 = two squared\r\n", "   1. 12 = 2^2 * 3\r\n"},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    folder.Write("12", c.file);
    const ProgramRun run = RunAliquest({}, "a12\nyq", folder.path());
    EXPECT_EQ(run.exitCode, 0) << c.name;
    EXPECT_EQ(folder.Read("12"), c.file + "\r\n" + c.continued + rest) << c.name;
  }
}

}  // namespace
