// The progress line: its text, its delay and its rate, and where it never goes.
#include "console/progress_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/console.h"
#include "platform/console_backend.h"
#include "platform/terminal_backend.h"
#include "platform/virtual_screen.h"
#include "tests/support/model_terminal.h"
#include "tests/support/scripted_console.h"
#include "tests/support/terminal_on_pipe.h"

namespace {

using namespace std::chrono_literals;

// A needed count of 0 drops the "of" part, and with nothing done either the count goes altogether.
// Tenths are cut, not rounded: 61'099 ms shows as 61.0 s.
TEST(ProgressText, StageDigitsCountsAndTenthsOfSeconds) {
  struct Case {
    const char* method;
    int digits;
    uint64_t done, needed;
    std::chrono::milliseconds elapsed;
    const char* text;
  } cases[] = {
      {"ECM", 62, 120, 300, 12'549ms, "ECM C62: 120 of 300 curves, 12.5 s"},
      {"SIQS", 75, 3021, 8400, 1'000ms, "SIQS C75: 3021 of 8400 relations, 1.0 s"},
      {"SIQS", 90, 17, 0, 61'099ms, "SIQS C90: 17 relations, 61.0 s"},
      {"P-1", 40, 0, 0, 1'250ms, "P-1 C40, 1.2 s"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgressText(c.method, c.digits, c.done, c.needed, c.elapsed), c.text);
}

// The terminal back end on a pipe (no size known: the window title carries the line).
class ProgressOnTerminal : public TerminalPipeFixture {
 protected:
  void SetUp() override { Start(30, true); }
  // Feeds the output to the model before handing it back; tests that read terminal_ directly rely
  // on an earlier call having done so.
  ModelTerminal& Played() {
    terminal_.Feed(Output());
    return terminal_;
  }
  ModelTerminal terminal_{25, 80};
};

// The constructor takes the delay, then the period. One hour stands for "not reached in this
// test", however slow the machine, and 0 ms for "due at once".
TEST_F(ProgressOnTerminal, QuietDuringTheDelayThenAtMostOncePerPeriod) {
  ProgressLine quiet(1h, 0ms);
  quiet.Begin();
  quiet.Report("ECM", 50, 1, 25);
  EXPECT_EQ(Played().title, "the user's title") << "a short factorisation shows nothing";

  ProgressLine line(0ms, 1h);
  line.Begin();
  line.Report("ECM", 50, 1, 25);
  line.Report("ECM", 50, 2, 25);  // within the period: not shown
  EXPECT_TRUE(Played().title.starts_with("ECM C50: 1 of 25 curves, ")) << terminal_.title;
  line.End();
  EXPECT_EQ(Played().title, "the user's title");
  EXPECT_TRUE(terminal_.titleStack.empty());
  // A new factorisation starts the delay and the elapsed time again.
  line.Begin();
  // Shown although a report went out well within the one-hour period: End and Begin restart the
  // period too.
  line.Report("SIQS", 61, 5, 900);
  EXPECT_TRUE(Played().title.starts_with("SIQS C61: 5 of 900 relations, 0.")) << terminal_.title;
}

// Neither Begin nor End is called: Report works on a new object, and leaving the inner block must
// put the title back.
TEST_F(ProgressOnTerminal, TheLineGoesWhenItsOwnerDoes) {
  {
    ProgressLine line(0ms, 0ms);
    line.Report("P-1", 44, 0, 0);
    ASSERT_TRUE(Played().title.starts_with("P-1 C44")) << terminal_.title;
  }
  EXPECT_EQ(Played().title, "the user's title");
  // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
  // faults.
  EXPECT_EQ(terminal_.faults, std::vector<std::string>{});
}

TEST(ProgressOnStream, NeverInTheTranscript) {
  StartScriptedConsole("");
  ConsoleWrite("Start number: 840");
  {
    // With no delay and no period both reports are due, so timing can't be what keeps them out of
    // the transcript.
    ProgressLine line(0ms, 0ms);
    line.Begin();
    line.Report("ECM", 45, 3, 90);
    line.Report("ECM", 45, 4, 90);
  }
  EXPECT_EQ(ScriptedTranscript(), "Start number: 840");
}

}  // namespace
