// The terminal back end fed through a pipe: keys as they arrive, Esc told apart by its
// timeout, end of input, and the bytes it sends to the terminal.
#include "platform/terminal_backend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/console_backend.h"
#include "platform/virtual_screen.h"
#include "tests/support/model_terminal.h"
#include "tests/support/terminal_on_pipe.h"

namespace {

class TerminalOnPipe : public TerminalPipeFixture {
 protected:
  // The back end takes what was typed when it next draws the screen.
  void Draw() {
    ConsoleWrite(".");
    ActiveBackend()->Flush(true);
  }
};

void ExpectKey(std::optional<KeyEvent> key, int character, int scan, const char* what) {
  ASSERT_TRUE(key.has_value()) << what;
  EXPECT_EQ(key->character, character) << what;
  EXPECT_EQ(key->scan, scan) << what;
}

TEST_F(TerminalOnPipe, KeysAndSequencesInOrder) {
  Start(30);
  Type("\x1b[Aq\x1bOP\r\x1b[6~");
  ExpectKey(ConsoleWaitKeyEvent(), 0, 0x48, "up");
  ExpectKey(ConsoleWaitKeyEvent(), 'q', 0x10, "q");
  ExpectKey(ConsolePollKey(), 0, 0x3B, "f1");
  ExpectKey(ConsoleWaitKeyEvent(), 13, 0x1C, "enter");
  ExpectKey(ConsolePollKey(), 0, 0x51, "page down");
  EXPECT_FALSE(ConsolePollKey().has_value());
}

TEST_F(TerminalOnPipe, LoneEscAfterItsTimeout) {
  Start(30);
  Type("\x1b");
  ExpectKey(ConsoleWaitKeyEvent(), 27, 0x01, "wait");
  Type("\x1b");
  ExpectKey(ConsolePollKey(), 27, 0x01, "poll");
  EXPECT_FALSE(ConsolePollKey().has_value());
}

// An ESC and a key that arrives after the ESC's timeout are two keys; in one burst a wait
// takes them as Alt, while a poll of long work takes the ESC as Esc and leaves the key behind.
TEST_F(TerminalOnPipe, EscThenKeyIsNotAlt) {
  Start(0);
  Type("\x1b");
  Draw();
  Type("x");
  ExpectKey(ConsolePollKey(), 27, 0x01, "esc");
  ExpectKey(ConsolePollKey(), 'x', 0x2D, "x");
  Type("\x1bx");
  ExpectKey(ConsoleWaitKeyEvent(), 0, 0x2D, "alt x");
  Type("\x1bx");
  ExpectKey(ConsolePollKey(), 27, 0x01, "esc of a burst");
  ExpectKey(ConsolePollKey(), 'x', 0x2D, "x of a burst");
  EXPECT_FALSE(ConsolePollKey().has_value());
}

// A sequence split over two reads is still one key when its end comes in time.
TEST_F(TerminalOnPipe, SplitSequenceWithinTimeout) {
  Start(10'000);
  Type("\x1b[");
  Draw();
  Type("B");
  ExpectKey(ConsoleWaitKeyEvent(), 0, 0x50, "down");
}

// A key typed while the screen was still to be drawn: the draw before the wait takes it in,
// and the wait must return it instead of waiting for another key.
TEST_F(TerminalOnPipe, KeyTakenInByTheDrawIsReturned) {
  Start(30);
  Type("a");
  ConsoleWrite("x");
  std::mutex lock;
  std::condition_variable answered;
  bool done = false, rescued = false;
  // Only if the wait hangs: a second key ends it, and the test fails.
  std::thread rescue([&] {
    std::unique_lock<std::mutex> hold(lock);
    if (!answered.wait_for(hold, std::chrono::seconds(5), [&] { return done; })) {
      rescued = true;
      Type("b");
    }
  });
  std::optional<KeyEvent> key = ActiveBackend()->WaitKey();
  {
    std::lock_guard<std::mutex> hold(lock);
    done = true;
  }
  answered.notify_one();
  rescue.join();
  ExpectKey(key, 'a', 0x1E, "a");
  EXPECT_FALSE(rescued) << "the wait ignored a key it had already taken in";
}

TEST_F(TerminalOnPipe, EndOfInput) {
  Start(30);
  Type("a\x1b");
  EndInput();
  ExpectKey(ConsoleWaitKeyEvent(), 'a', 0x1E, "a");
  ExpectKey(ConsoleWaitKeyEvent(), 27, 0x01, "esc at the end");
  EXPECT_FALSE(ConsoleWaitKeyEvent().has_value());
  EXPECT_FALSE(ConsolePollKey().has_value());
}

TEST_F(TerminalOnPipe, AlternateScreenScreenAndBell) {
  Start(30, true);
  ConsoleWrite("hello");
  ActiveBackend()->Flush(true);
  ConsoleBell();
  ActiveBackend()->Stop();
  ConsoleWrite("after");
  ActiveBackend()->Flush(true);
  ActiveBackend()->Stop();
  std::string bytes = Output();
  EXPECT_EQ(bytes.rfind("\x1b[?1049h", 0), 0u) << "the alternate screen comes first";
  size_t hello = bytes.find("hello");
  EXPECT_NE(hello, std::string::npos);
  size_t bell = bytes.find('\a');
  EXPECT_GT(bell, hello);
  std::string leave = "\x1b[0m\x1b[?1049l";
  ASSERT_GE(bytes.size(), leave.size());
  EXPECT_EQ(bytes.substr(bytes.size() - leave.size()), leave) << "left once, nothing drawn after";
  EXPECT_EQ(bytes.find(leave), bytes.size() - leave.size());
}

TEST_F(TerminalOnPipe, SignalStopClearsTheScrollRegionOfACutDraw) {
  Start(30, true);
  ConsoleWrite("x");
  ActiveBackend()->Flush(true);
  Output();
  ActiveBackend()->StopFromSignal();
  std::string leave = Output();
  // A signal that lands while a draw scrolls leaves the terminal with rows 1-25 as its
  // scrolling region; the user's screen below row 25 must scroll again afterwards.
  ModelTerminal terminal(30, 80);
  terminal.Feed("\x1b[?1049h\x1b[1;25r");
  terminal.Feed(leave);
  terminal.Feed("\x1b[1;1HA\x1b[30;1H\n");
  EXPECT_FALSE(terminal.alternateScreen);
  EXPECT_EQ(terminal.RowText(0), "") << "the whole screen scrolled";
}

}  // namespace
