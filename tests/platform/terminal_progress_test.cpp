// The progress line on the terminal back end, drawn into a real pseudo-terminal: on the row
// below the 80 x 25 screen when the terminal has one, otherwise in the window title, with
// the user's title given back at every end; never a cell of the screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/console.h"
#include "platform/console_backend.h"
#include "platform/signals.h"
#include "platform/terminal_backend.h"
#include "platform/virtual_screen.h"
#include "tests/support/model_terminal.h"

namespace {

class TerminalProgress : public ::testing::Test {
 protected:
  // A terminal of `rows` x 80: the back end writes to the pseudo-terminal's slave side, the
  // model terminal plays what arrives on the master side.
  void Start(int rows) {
    rows_ = rows;
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = 80;
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
    termios modes{};
    tcgetattr(slave_, &modes);
    cfmakeraw(&modes);  // the bytes arrive as the back end wrote them
    tcsetattr(slave_, TCSANOW, &modes);
    ASSERT_EQ(pipe(keys_), 0);
    terminal_ = std::make_unique<ModelTerminal>(rows, 80);
    ClearVirtualScreen();
    InstallBackend(MakeTerminalBackendOn(keys_[0], slave_, 30));
    ASSERT_NE(ActiveBackend(), nullptr);
  }
  void TearDown() override {
    InstallBackend(nullptr);
    for (int fd : {keys_[0], keys_[1], slave_, master_})
      if (fd >= 0) close(fd);
  }
  // Plays everything the back end has written so far.
  void Play() {
    char buffer[65536];
    for (;;) {
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) return;
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return;
      terminal_->Feed(std::string_view(buffer, static_cast<size_t>(n)));
    }
  }
  void Draw() {
    ActiveBackend()->Flush(true);
    Play();
  }
  // The terminal takes a new size and tells the program, as a window resized by its user.
  void Resize(int rows) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = 80;
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
    InstallSignalHandlers();
    raise(SIGWINCH);
  }
  // The model's 80 x 25 screen holds exactly the virtual screen, cursor included.
  void ExpectScreenAsWritten(const char* when) {
    for (int row = 0; row < ScreenRows; ++row) {
      std::string want(ScreenColumns, ' ');
      for (int column = 0; column < ScreenColumns; ++column)
        want[column] = screen.cell[row][column].character;
      want.erase(want.find_last_not_of(' ') + 1);
      EXPECT_EQ(terminal_->RowText(row), want) << when << ", row " << row;
    }
    EXPECT_EQ(terminal_->row, screen.cursorRow) << when;
    EXPECT_EQ(terminal_->column, screen.cursorColumn) << when;
    EXPECT_EQ(terminal_->faults, std::vector<std::string>{}) << when;
  }

  int rows_ = 0;
  int master_ = -1, slave_ = -1;
  int keys_[2] = {-1, -1};
  std::unique_ptr<ModelTerminal> terminal_;
};

TEST_F(TerminalProgress, ATallTerminalShowsItOnTheRowBelowTheScreen) {
  Start(30);
  ConsoleWrite("> a\r\nStart number: 276\r\n   1: 276 = 2^2 * 3 * 23");
  Draw();
  ShowProgress("ECM C45: 12 of 90 curves, 1.2 s");
  Play();
  EXPECT_EQ(terminal_->RowText(ScreenRows), "ECM C45: 12 of 90 curves, 1.2 s");
  ExpectScreenAsWritten("after the progress line");
  EXPECT_EQ(terminal_->title, "the user's title");
  // The screen goes on writing and scrolling under it; the progress row stays where it is.
  for (int i = 0; i < 40; ++i) ConsoleWriteLine("term " + std::to_string(i));
  ShowProgress("ECM C45: 13 of 90 curves, 1.5 s\x1b[2J");  // no control byte reaches the terminal
  Draw();
  EXPECT_EQ(terminal_->RowText(ScreenRows), "ECM C45: 13 of 90 curves, 1.5 s[2J");
  ClearProgress();
  ConsoleWrite("done");
  Draw();
  EXPECT_EQ(terminal_->RowText(ScreenRows), "");
  ExpectScreenAsWritten("after the progress line went");
}

TEST_F(TerminalProgress, TextWiderThanTheTerminalIsCutShortOfItsLastColumn) {
  Start(26);
  ConsoleWrite("x");
  Draw();
  ShowProgress(std::string(100, 'p'));
  ConsoleWrite("y");
  Draw();
  EXPECT_EQ(terminal_->RowText(ScreenRows), std::string(79, 'p'));
  ExpectScreenAsWritten("after a wide progress line");
}

TEST_F(TerminalProgress, A25RowTerminalShowsItInTheTitleAndGivesTheTitleBack) {
  Start(25);
  ConsoleWrite("Start number: 840");
  Draw();
  ShowProgress("SIQS C62: 1200 of 4000 relations, 3.0 s");
  ShowProgress("SIQS C62: 2600 of 4000 relations, 3.4 s");
  Play();
  EXPECT_EQ(terminal_->title, "SIQS C62: 2600 of 4000 relations, 3.4 s");
  EXPECT_EQ(terminal_->titleStack, std::vector<std::string>{"the user's title"}) << "pushed once";
  ExpectScreenAsWritten("with the title taken");
  ClearProgress();
  Play();
  EXPECT_EQ(terminal_->title, "the user's title");
  EXPECT_TRUE(terminal_->titleStack.empty());
  // Every end gives the title back: the exit step and a signal's exit step.
  ShowProgress("ECM C50: 3 of 25 curves, 1.0 s");
  ActiveBackend()->Stop();
  Play();
  EXPECT_EQ(terminal_->title, "the user's title");
  EXPECT_TRUE(terminal_->titleStack.empty());
  EXPECT_FALSE(terminal_->alternateScreen);
}

TEST_F(TerminalProgress, ASignalEndGivesTheTitleBackToo) {
  Start(25);
  ShowProgress("P-1 C40, 1.1 s");
  Play();
  ASSERT_EQ(terminal_->title, "P-1 C40, 1.1 s");
  ActiveBackend()->StopFromSignal();
  Play();
  EXPECT_EQ(terminal_->title, "the user's title");
  EXPECT_TRUE(terminal_->titleStack.empty());
  EXPECT_FALSE(terminal_->alternateScreen);
}

TEST_F(TerminalProgress, TheLineMovesWithTheTerminalsSize) {
  Start(30);
  ConsoleWrite("Start number: 564");
  Draw();
  ShowProgress("ECM C33: 4 of 25 curves, 1.0 s");
  Play();
  ASSERT_EQ(terminal_->RowText(ScreenRows), "ECM C33: 4 of 25 curves, 1.0 s");
  // Made 25 rows high: the screen is drawn afresh and the title takes the line.
  Resize(25);
  Draw();
  EXPECT_EQ(terminal_->title, "ECM C33: 4 of 25 curves, 1.0 s");
  EXPECT_EQ(terminal_->titleStack, std::vector<std::string>{"the user's title"});
  ExpectScreenAsWritten("in the title");
  // Made tall again: the title is the user's once more, the row below the screen has the line.
  Resize(27);
  Draw();
  EXPECT_EQ(terminal_->title, "the user's title");
  EXPECT_TRUE(terminal_->titleStack.empty());
  EXPECT_EQ(terminal_->RowText(ScreenRows), "ECM C33: 4 of 25 curves, 1.0 s");
  ExpectScreenAsWritten("back on its row");
}

}  // namespace
