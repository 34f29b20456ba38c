// The built program in a real pseudo-terminal: the alternate screen is entered and left, and
// the terminal's modes are exactly as before at every end (q, run-time error, SIGTERM); a
// terminal that is too small is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/model_terminal.h"
#include "tests/support/pty_program.h"
#include "tests/support/record_bytes.h"
#include "tests/support/run_program.h"

namespace {

const std::string enterAlternate = "\x1b[?1049h";
const std::string leaveAlternate = "\x1b[?1049l";

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// The screen is given back: the alternate screen was entered and is left last of all.
void ExpectScreenGivenBack(const PtyProgram& program) {
  size_t enter = program.output.find(enterAlternate);
  size_t leave = program.output.rfind(leaveAlternate);
  ASSERT_NE(enter, std::string::npos);
  ASSERT_NE(leave, std::string::npos);
  EXPECT_LT(enter, leave);
  EXPECT_TRUE(SameModes(program.before, program.after)) << "terminal modes changed";
}

TEST(PtyTerminal, QuitGivesTheTerminalBack) {
  const int sizes[][2] = {{25, 80}, {40, 132}};
  for (const auto& size : sizes) {
    TempFolder folder;
    PtyProgram program(size[0], size[1]);
    ASSERT_TRUE(program.Ready());
    program.Start(folder);
    ASSERT_TRUE(program.WaitFor("> Press <h> for help.")) << program.output;
    // A letter outside the menu's keys and a cursor key: the bell, each once.
    size_t typed = program.output.size();
    program.Type("z");
    ASSERT_TRUE(program.WaitFor("\a", typed));
    typed = program.output.find('\a', typed) + 1;
    program.Type("\x1b[A");
    ASSERT_TRUE(program.WaitFor("\a", typed));
    program.Type("q");
    EXPECT_EQ(program.Finish(), 0);
    ExpectScreenGivenBack(program);
    std::string afterLeaving =
        program.output.substr(program.output.rfind(leaveAlternate) + leaveAlternate.size());
    EXPECT_EQ(afterLeaving, "") << "nothing is written on the user's screen";
  }
}

TEST(PtyTerminal, RunTimeErrorReportOnTheUsersScreen) {
  TempFolder folder;
  PtyProgram program(25, 80);
  ASSERT_TRUE(program.Ready());
  program.Start(folder);
  ASSERT_TRUE(program.WaitFor("> Press <h> for help."));
  program.Type("p");
  ASSERT_TRUE(program.WaitFor("Type 1 - 8 to change, <RET> to quit:")) << program.output;
  program.Type("1");
  program.Type("abc\r");
  EXPECT_EQ(program.Finish(), 106);
  ExpectScreenGivenBack(program);
  std::string afterLeaving =
      program.output.substr(program.output.rfind(leaveAlternate) + leaveAlternate.size());
  EXPECT_EQ(afterLeaving.find("Runtime error 106 at "), 0u) << afterLeaving;
  EXPECT_EQ(afterLeaving.substr(afterLeaving.size() - 3), ".\r\n")
      << "a line of its own, in the user's modes";
}

TEST(PtyTerminal, SigtermGivesTheTerminalBack) {
  TempFolder folder;
  PtyProgram program(25, 80);
  ASSERT_TRUE(program.Ready());
  program.Start(folder);
  ASSERT_TRUE(program.WaitFor("> Press <h> for help."));
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Finish(), 143);
  ExpectScreenGivenBack(program);
}

TEST(PtyTerminal, ResizeRedrawsEverything) {
  TempFolder folder;
  PtyProgram program(25, 80);
  ASSERT_TRUE(program.Ready());
  program.Start(folder);
  ASSERT_TRUE(program.WaitFor("> Press <h> for help."));
  size_t drawn = program.output.size();
  program.Resize(30, 100);
  EXPECT_TRUE(program.WaitFor("> Press <h> for help.", drawn))
      << "the screen is drawn again: " << program.output;
  EXPECT_NE(program.output.find("\x1b[2J", drawn), std::string::npos) << "after a clear";
  program.Type("q");
  EXPECT_EQ(program.Finish(), 0);
  ExpectScreenGivenBack(program);
}

TEST(PtyTerminal, ContinuedAfterAStopTakesKeysAgain) {
  TempFolder folder;
  PtyProgram program(25, 80);
  ASSERT_TRUE(program.Ready());
  program.Start(folder);
  ASSERT_TRUE(program.WaitFor("> Press <h> for help."));
  size_t drawn = program.output.size();
  program.StopWithShellModesThenContinue();
  ASSERT_TRUE(program.WaitFor("\x1b[2J", drawn)) << "drawn again after the continue";
  program.Type("q");  // in the shell's line mode this would wait for a line end
  EXPECT_EQ(program.Finish(), 0);
  ExpectScreenGivenBack(program);
}

// The last frame drawn, played on a model terminal, is the screen the stream transcript of the
// same keys ends with: every row, after the help has scrolled the screen.
TEST(PtyTerminal, ShowsWhatTheTranscriptShows) {
  const std::string keys = "hhp\rhq";
  TempFolder folder;
  ProgramRun stream = RunAliquest({}, keys, folder.path(), 20);
  ASSERT_EQ(stream.exitCode, 0);
  std::vector<std::string> lines;
  for (size_t start = 0; start <= stream.transcript.size();) {
    size_t end = stream.transcript.find('\n', start);
    if (end == std::string::npos) end = stream.transcript.size();
    std::string line = stream.transcript.substr(start, end - start);
    line = line.substr(line.rfind('\r') == std::string::npos ? 0 : line.rfind('\r') + 1);
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
    start = end + 1;
  }
  ASSERT_GE(lines.size(), 25u) << "the keys are meant to scroll the screen";

  PtyProgram program(25, 80);
  ASSERT_TRUE(program.Ready());
  program.Start(folder);
  ASSERT_TRUE(program.WaitFor("> Press <h> for help."));
  program.Type(keys);
  ASSERT_EQ(program.Finish(), 0);
  ModelTerminal terminal(25, 80);
  terminal.Feed(program.output.substr(0, program.output.rfind(leaveAlternate)));
  EXPECT_TRUE(terminal.faults.empty()) << terminal.faults.front();
  for (int row = 0; row < 25; ++row)
    EXPECT_EQ(terminal.RowText(row), lines[lines.size() - 25 + static_cast<size_t>(row)]) << "row " << row;
  EXPECT_EQ(terminal.row, 24);
  EXPECT_EQ(terminal.column, static_cast<int>(lines.back().size()) + 1) << "after the prompt \"> \"";
}

TEST(PtyTerminal, TooSmallIsRefused) {
  const int sizes[][2] = {{25, 79}, {24, 80}};
  for (const auto& size : sizes) {
    TempFolder folder;
    PtyProgram program(size[0], size[1]);
    ASSERT_TRUE(program.Ready());
    program.Start(folder);
    EXPECT_EQ(program.Finish(), 0);
    EXPECT_EQ(program.output, "This program needs a terminal of at least 80 columns and 25 rows.\r\n");
    EXPECT_TRUE(SameModes(program.before, program.after));
  }
}

// The dots of a record file's making and of its extension stand for records already on disk:
// the terminal shows them while the work goes on, not all at once at its end. A file of ten
// million records (40 MB) is written in some tens of milliseconds here, so the program is
// stopped (SIGSTOP) once a quarter of a million records are on disk and the last is not yet
// (the records are read, not the size): what it has drawn by then must hold a dot past the
// work's heading. A try whose work ended before the stop took is made again.
TEST(PtyTerminal, DotsOfALongMakingShowWhileItGoesOn) {
  constexpr int64_t Records = 10'000'000;
  constexpr auto Whole = static_cast<uintmax_t>(4 * (Records + 1));
  const std::string count = std::to_string(Records);
  const struct {
    const char* what;
    std::string keys;     // up to the typed number, which starts the work
    std::string asked;    // the prompt of that number
    std::string heading;  // the work's own line, before its dots
  } cases[] = {
      {"r, a new file", "rbig.dat\ry", "Enter upper bound:", "Creating file big.dat..."},
      {"e", "ebig.dat\r", "Enter the new number of records:", "Working ..."},
  };
  for (const auto& c : cases) {
    bool caught = false;
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
      TempFolder folder;
      const std::filesystem::path file = folder.path() / "big.dat";
      if (c.keys[0] == 'e') folder.Write("big.dat", RecordBytes({2, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
      PtyProgram program(25, 80);
      ASSERT_TRUE(program.Ready());
      program.Start(folder);
      ASSERT_TRUE(program.WaitFor("> Press <h> for help."));
      program.Type(c.keys);
      ASSERT_TRUE(program.WaitFor(c.asked)) << c.what << program.output;
      program.Type(count);
      ASSERT_TRUE(program.WaitFor(count)) << c.what;
      // Past the screen's frame spacing, so the first flush of the work draws at once.
      program.ReadFor(std::chrono::milliseconds(100));
      const size_t typed = program.output.size();
      program.Type("\r");
      // The record at a byte offset, 0 where none is written yet.
      const auto recordAt = [&file](uintmax_t offset) {
        int32_t value = 0;
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && pread(fd, &value, sizeof value, static_cast<off_t>(offset)) != sizeof value) value = 0;
        if (fd >= 0) close(fd);
        return value;
      };
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (recordAt(1'000'000) != -1 && std::chrono::steady_clock::now() < deadline) {
      }
      program.Signal(SIGSTOP);
      caught = recordAt(Whole - 4) != -1;
      if (caught) {
        program.ReadFor(std::chrono::milliseconds(300));
        // A dot past the work's heading, whose own three dots are not the work's.
        const size_t heading = program.output.find(c.heading, typed);
        EXPECT_NE(heading, std::string::npos) << c.what;
        EXPECT_NE(program.output.find('.', std::min(heading, program.output.size()) + c.heading.size()),
                  std::string::npos)
            << c.what << ": stopped before the last record, no dot of the work drawn yet";
      }
      program.Signal(SIGCONT);
      // The record run the new file starts is stopped at once; e ends by itself. The run's first
      // lines can scroll "Done." away within one frame, so the making's end is seen in the file.
      while (recordAt(Whole - 4) != -1 && std::chrono::steady_clock::now() < deadline)
        program.ReadFor(std::chrono::milliseconds(20));
      if (c.keys[0] == 'e') {
        ASSERT_TRUE(program.WaitFor("Done.", typed, std::chrono::seconds(60))) << c.what;
      } else {
        ASSERT_TRUE(program.WaitFor("Record run: ", typed, std::chrono::seconds(60))) << c.what;
        program.Type("\x1b");
        ASSERT_TRUE(program.WaitFor("Continue ?", typed)) << c.what;
        program.Type("nn");
      }
      program.Type("q");
      EXPECT_EQ(program.Finish(), 0) << c.what;
      EXPECT_EQ(std::filesystem::file_size(file), Whole);
    }
    EXPECT_TRUE(caught) << c.what << ": never stopped before the end of the work";
  }
}

}  // namespace
