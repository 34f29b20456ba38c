#pragma once
// A back end shows the virtual screen and delivers keys: terminal, stream or scripted.
#include <memory>
#include <optional>
#include <string_view>

#include "platform/console.h"

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;

  // Screen events, sent after the virtual screen changed. The stream back end builds its
  // transcript from them; the terminal back end only marks the screen as changed.
  virtual void CellWritten(int /*row*/, int /*column*/) {}
  virtual void CursorMoved() {}
  virtual void ScrolledUp(int /*lines*/) {}  // sent before the rows move
  // The text stream ran past column 79 of `row` into the next row (sent before the cursor
  // moves there): one logical line goes on.
  virtual void TextWrapped(int /*row*/) {}
  virtual void Bell() = 0;

  // Show the screen now (`waiting`: before a wait for input) or when the schedule says so.
  virtual void Flush(bool waiting) = 0;

  // Waits for the next key; nothing at end of input.
  virtual std::optional<KeyEvent> WaitKey() = 0;
  // The next key if one is waiting, without waiting: the read of the polls of long work. An
  // ESC byte is Esc there whatever follows it; a key typed right behind it waits as the next.
  virtual std::optional<KeyEvent> PollKey() = 0;

  // A line of progress outside the 80 x 25 screen, where the back end has room for one (the
  // terminal: its row below the screen, otherwise its window title); never in the screen or
  // the transcript. ClearProgress takes it away and gives the title back.
  virtual void ShowProgress(std::string_view /*text*/) {}
  virtual void ClearProgress() {}

  // The exit step: give the terminal back / end the transcript's current row.
  virtual void Stop() = 0;
  // The same from a signal handler: async-signal-safe, no allocation.
  virtual void StopFromSignal() = 0;
};

// The back end in use (null before StartConsole).
ConsoleBackend* ActiveBackend();
void InstallBackend(std::unique_ptr<ConsoleBackend> backend);
// Counts the installs, so that the exit step can tell a new back end from an old one.
unsigned BackendInstallCount();
