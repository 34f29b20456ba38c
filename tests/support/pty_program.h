#pragma once
// aliquest on the slave side of a new pseudo-terminal, as a user's terminal runs it: the test
// holds the master (the keyboard and the screen) and its own descriptor of the slave, to read
// the modes after the program has ended.
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/model_terminal.h"
#include "tests/support/run_program.h"

class PtyProgram {
 public:
  using Clock = std::chrono::steady_clock;

  PtyProgram(int rows, int columns);
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  bool Ready() const { return slave_ >= 0; }

  // Starts the program in `folder` with `arguments`, TERM=xterm, ALIQUEST_CONSOLE unset.
  void Start(const TempFolder& folder, const std::vector<std::string>& arguments = {});

  // Reads what the program shows until `text` has appeared after `from`; false after `limit`.
  bool WaitFor(const std::string& text, size_t from = 0,
               std::chrono::milliseconds limit = std::chrono::seconds(10));
  // As WaitFor: the moment the read that brought the text returned, or nothing after `limit`.
  std::optional<Clock::time_point> TimeOf(const std::string& text, size_t from,
                                          std::chrono::milliseconds limit);
  // As TimeOf, for `text` on the screen as the output draws it (a model terminal plays it),
  // also where it wraps from one row into the next.
  std::optional<Clock::time_point> TimeOnScreen(const std::string& text, std::chrono::milliseconds limit);
  // The screen's rows as one text, each row 80 columns wide.
  std::string ScreenText();
  // Reads for `span`, whatever comes.
  void ReadFor(std::chrono::milliseconds span);

  void Type(std::string_view bytes);
  void Signal(int number);
  // True while the program has not ended.
  bool Running();
  // Stops the program, puts the user's modes back as a shell does for a stopped job, goes on.
  void StopWithShellModesThenContinue();
  void Resize(int rows, int columns);

  // Waits for the end (at most 10 s), takes the rest of the output and the modes.
  int Finish();

  termios before{};
  termios after{};
  std::string output;

 private:
  bool ReadSome(int waitMs);

  ModelTerminal screen_;
  size_t played_ = 0;  // bytes of `output` the screen has played
  int rows_;
  int columns_;
  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
};
