// Esc in a real pseudo-terminal, as a user presses it during long work: the curves and the
// sieve stop within a second of the Esc byte, on one thread and on every thread; an Esc with
// another key right behind it in one burst stops them too (the key is dropped with the rest of
// the search's keys), while a cursor key's whole sequence does not; between the terms of a
// chain the same burst asks "Continue" and the key behind the Esc answers it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bignum/big_number.h"
#include "bignum/decimal.h"
#include "factor/factorise.h"
#include "tests/support/model_terminal.h"
#include "tests/support/pty_program.h"
#include "tests/support/run_program.h"

namespace {

using namespace std::chrono_literals;

// The terms whose factorisation is stopped: products of two primes, each the next prime after
// a fixed seed (checked below by the program's own test and by multiplying back).
struct Semiprime {
  const char* seedOfP;
  const char* p;
  const char* seedOfQ;
  const char* q;
  const char* n;
};
// 100 digits, past the sieve's reach for a test: P-1, then the curves.
const Semiprime c100{"60221407600000000000000000000000000000000000000000",
                     "60221407600000000000000000000000000000000000000171",
                     "29979245800000000000000000000000000000000000000000",
                     "29979245800000000000000000000000000000000000000003",
                     "18053923808623880800000000000000000000000000000053071152546000000000000000000000000000"
                     "00000000000513"};
// 70 digits: P-1 and a few curves, then the sieve.
const Semiprime c70{"31415926535897932384626433832795029", "31415926535897932384626433832795047",
                    "57721566490153286060651209008240243", "57721566490153286060651209008240289",
                    "1813376492391603499613134531271042509076082914243746421583431865048583"};

// 79 digits: on every thread of a large machine a C70's sieve can end before its progress line
// is seen; this one sieves for seconds there.
const Semiprime c79{"2718281828459045235360287471352662497757", "2718281828459045235360287471352662497897",
                    "1414213562373095048801688724209698078569", "1414213562373095048801688724209698078699",
                    "3844231028159116824863671637426276878537389147539566205784672941895191027996003"};

// From the Esc byte to "Terminated by user." on the screen. The program takes about 0.1 s
// (the clock of its polls is 50 ms); the bound leaves room for a loaded two-core machine.
constexpr auto EscBound = 1000ms;
// The factoring reaches the method to stop within this, even on a slow machine.
constexpr auto ReachBound = 180s;

BigNumber Dec(const char* text) {
  BigNumber n{};
  EXPECT_TRUE(DecimalToBig(text, n)) << text;
  return n;
}

TEST(PtyEsc, TheTermsAreProductsOfTheirTwoPrimes) {
  for (const Semiprime& s : {c100, c79, c70}) {
    BigNumber p = Dec(s.seedOfP), q = Dec(s.seedOfQ);
    NextPrime(p);
    NextPrime(q);
    EXPECT_EQ(BigToDecimal(p), s.p);
    EXPECT_EQ(BigToDecimal(q), s.q);
    EXPECT_TRUE(IsProbablePrime(p)) << s.p;
    EXPECT_TRUE(IsProbablePrime(q)) << s.q;
    BigNumber n{};
    MultiplyBig(p, q, n);
    EXPECT_EQ(BigToDecimal(n), s.n);
  }
}

// The a command in a terminal of 26 rows (the progress line has the row below the screen),
// continuing a chain file whose last line is the unfinished term `n`.
class ChainInTerminal {
 public:
  ChainInTerminal(const char* n, const std::vector<std::string>& arguments) : program_(26, 80), n_(n) {
    folder_.Write(n_.substr(0, 8), "   1. " + n_ + " = \r\n");
    ready_ = program_.Ready();
    if (!ready_) return;
    program_.Start(folder_, arguments);
    ready_ = program_.WaitFor("Press <h> for help.");
    if (!ready_) return;
    program_.Type("a");
    ready_ = program_.WaitFor("Enter the start number:");
    if (!ready_) return;
    program_.Type(n_ + "\r");
    ready_ = program_.WaitFor("Write to file?");
    if (!ready_) return;
    program_.Type("y");
  }

  bool Ready() const { return ready_; }
  PtyProgram& program() { return program_; }

  // Waits until the progress line shows `method` at work on the term, and half a second more.
  bool Reach(const std::string& method) {
    const std::string progress = method + " C" + std::to_string(n_.size());
    if (!program_.WaitFor(progress, 0, ReachBound)) return false;
    program_.ReadFor(500ms);
    return true;
  }

  // Types `bytes` in one write and gives the time until "Terminated by user." shows on the
  // screen, or nothing when it does not show within `limit`.
  std::optional<std::chrono::milliseconds> TimeToStop(std::string_view bytes,
                                                      std::chrono::milliseconds limit = 10s) {
    const auto typed = PtyProgram::Clock::now();
    program_.Type(bytes);
    const auto seen = program_.TimeOnScreen("Terminated by user.", limit);
    if (!seen) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(*seen - typed);
  }

  // After the stop the menu takes keys again: its help, then q ends the program.
  void ExpectTheMenuThenQuit() {
    const size_t from = program_.output.size();
    program_.Type("h");
    EXPECT_TRUE(program_.WaitFor("compute an aliquot chain", from)) << "the menu takes keys again";
    program_.Type("q");
    EXPECT_EQ(program_.Finish(), 0);
  }

 private:
  TempFolder folder_;
  PtyProgram program_;
  std::string n_;
  bool ready_ = false;
};

TEST(PtyEsc, StopsTheCurvesWithinASecond) {
  const std::vector<std::string> threadOptions[] = {{"--threads", "1"}, {}};  // one, and every one
  for (const auto& options : threadOptions) {
    const std::string label = options.empty() ? "every thread" : "one thread";
    ChainInTerminal chain(c100.n, options);
    ASSERT_TRUE(chain.Ready()) << chain.program().output;
    ASSERT_TRUE(chain.Reach("ECM")) << label;
    const auto stop = chain.TimeToStop("\x1b");
    ASSERT_TRUE(stop.has_value()) << label << ": not stopped";
    EXPECT_LT(*stop, EscBound) << label;
    chain.ExpectTheMenuThenQuit();
  }
}

TEST(PtyEsc, StopsTheSieveWithinASecond) {
  ChainInTerminal chain(c79.n, {});  // every thread
  ASSERT_TRUE(chain.Ready()) << chain.program().output;
  ASSERT_TRUE(chain.Reach("SIQS"));
  const auto stop = chain.TimeToStop("\x1b");
  ASSERT_TRUE(stop.has_value()) << "not stopped";
  EXPECT_LT(*stop, EscBound);
  chain.ExpectTheMenuThenQuit();
}

// On two threads (a C70 then sieves for many seconds): a cursor key's sequence, written whole,
// is a key of its own and the sieve goes on. Esc with y or q right behind it, in one write
// (what a quick "Esc, y" gives, and what a terminal sends for Alt+y), stops it, and the key
// goes with the rest of the keys the search drops: the menu neither rings for the y nor quits
// for the q.
TEST(PtyEsc, EscWithAKeyBehindItStopsTheSieveACursorKeyDoesNot) {
  for (const char* burst : {"\x1by", "\x1bq"}) {
    ChainInTerminal chain(c70.n, {"--threads", "2"});
    ASSERT_TRUE(chain.Ready()) << chain.program().output;
    ASSERT_TRUE(chain.Reach("SIQS")) << burst[1];
    EXPECT_FALSE(chain.TimeToStop("\x1b[A", 1500ms).has_value()) << "a cursor key stopped the sieve";
    const auto stop = chain.TimeToStop(burst);
    ASSERT_TRUE(stop.has_value()) << "Esc " << burst[1] << " did not stop the sieve";
    EXPECT_LT(*stop, EscBound) << burst[1];
    const size_t stopped = chain.program().output.size();
    chain.program().ReadFor(300ms);
    EXPECT_EQ(chain.program().output.find('\a', stopped), std::string::npos) << "a bell for " << burst[1];
    EXPECT_TRUE(chain.program().Running()) << "the " << burst[1] << " reached the menu";
    chain.ExpectTheMenuThenQuit();
  }
}

// Between two terms the chain asks "Continue" after an Esc; Esc and y in one write (typed here
// right behind the answer to "Write to file") answer it with the y, and the chain goes on.
TEST(PtyEsc, EscWithYBetweenTermsContinuesTheChain) {
  TempFolder folder;
  PtyProgram program(25, 80);
  ASSERT_TRUE(program.Ready());
  program.Start(folder);
  ASSERT_TRUE(program.WaitFor("Press <h> for help."));
  program.Type("a");
  ASSERT_TRUE(program.WaitFor("Enter the start number:"));
  program.Type("12\r");
  ASSERT_TRUE(program.WaitFor("Write to file?"));
  program.Type("n\x1by");
  ASSERT_TRUE(program.WaitFor("6. 3 = 3")) << program.output;
  program.Type("q");
  ASSERT_EQ(program.Finish(), 0);
  ModelTerminal terminal(25, 80);
  terminal.Feed(program.output.substr(0, program.output.rfind("\x1b[?1049l")));
  std::vector<std::string> rows;
  for (int row = 0; row < 25; ++row) rows.push_back(terminal.RowText(row));
  const std::vector<std::string> expected = {"Write to file? N",   "   1. 12 =",     "Continue? Y",
                                             "   1. 12 = 2^2 * 3", "   2. 16 = 2^4", "   3. 15 = 3 * 5",
                                             "   4. 9 = 3^2",      "   5. 4 = 2^2",  "   6. 3 = 3"};
  auto first = std::find(rows.begin(), rows.end(), expected.front());
  ASSERT_NE(first, rows.end()) << program.output;
  for (size_t k = 0; k < expected.size(); ++k) {
    ASSERT_LT(first + static_cast<long>(k), rows.end());
    EXPECT_EQ(*(first + static_cast<long>(k)), expected[k]) << "line " << k;
  }
}

}  // namespace
