/*
 * Runs the program on the slave of a pseudo-terminal and plays its user from the master. The
 * constructor opens both ends and notes the starting modes, and Start forks the program. All
 * output comes in through ReadSome, which the waits, ReadFor and Finish call in a loop and which
 * appends to output; ScreenText then plays the part not yet played on the model terminal. Once the
 * child has been reaped, ended_ keeps its pid from being waited for or killed again by the
 * destructor.
 */
#include "tests/support/pty_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

PtyProgram::PtyProgram(int rows, int columns) : screen_(rows, columns), rows_(rows), columns_(columns) {
  // O_NOCTTY keeps the terminal from becoming the test process's own controlling terminal.
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  // An early return leaves slave_ at -1, which Ready() reports.
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  slaveName_ = ptsname(master_);
  // This descriptor stays open in the test, so the terminal and its modes outlive the program's
  // own descriptors.
  slave_ = open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
  if (slave_ < 0) return;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
  // Modes of the user's own choosing, so that "as before" is not just "the defaults".
  termios modes{};
  tcgetattr(slave_, &modes);
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
  modes.c_cc[VERASE] = 8;
  modes.c_cc[VMIN] = 3;
  tcsetattr(slave_, TCSANOW, &modes);
  // Read back, since tcsetattr succeeds even when it could apply only some of the changes.
  tcgetattr(slave_, &before);
}

PtyProgram::~PtyProgram() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

void PtyProgram::Start(const TempFolder& folder, const std::vector<std::string>& arguments) {
  std::vector<std::string> words{ALIQUEST_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so words must be complete before this loop and
  // must not change after it.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // The child needs a new session without a terminal first; only then can the open below give it
    // one.
    setsid();
    int terminal = open(slaveName_.c_str(), O_RDWR);  // becomes the controlling terminal
    if (terminal < 0) _exit(125);
    dup2(terminal, STDIN_FILENO);
    dup2(terminal, STDOUT_FILENO);
    dup2(terminal, STDERR_FILENO);
    if (terminal > STDERR_FILENO) close(terminal);
    close(master_);
    close(slave_);
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    unsetenv("ALIQUEST_CONSOLE");
    setenv("TERM", "xterm", 1);
    execv(ALIQUEST_BINARY, argv.data());
    _exit(127);
  }
}

bool PtyProgram::WaitFor(const std::string& text, size_t from, std::chrono::milliseconds limit) {
  return TimeOf(text, from, limit).has_value();
}

std::optional<PtyProgram::Clock::time_point> PtyProgram::TimeOf(const std::string& text, size_t from,
                                                                std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    // The search covers output already read, so text that came earlier is found at once. Pass the
    // old size of output as `from` to wait for new text.
    if (output.find(text, from) != std::string::npos) return Clock::now();
    if (Clock::now() > deadline) return std::nullopt;
    ReadSome(50);
  }
}

std::string PtyProgram::ScreenText() {
  screen_.Feed(std::string_view(output).substr(played_));
  played_ = output.size();
  std::string text;
  for (int row = 0; row < rows_; ++row) {
    std::string line = screen_.RowText(row);
    // RowText cuts trailing blanks; padding puts each row at row * columns_, so text that wraps
    // stays in one piece. With 80 columns, row 2 column 5 is at 165.
    line.resize(static_cast<size_t>(columns_), ' ');
    text += line;
  }
  return text;
}

std::optional<PtyProgram::Clock::time_point> PtyProgram::TimeOnScreen(const std::string& text,
                                                                      std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (ScreenText().find(text) != std::string::npos) return Clock::now();
    if (Clock::now() > deadline) return std::nullopt;
    ReadSome(50);
  }
}

void PtyProgram::ReadFor(std::chrono::milliseconds span) {
  const auto end = Clock::now() + span;
  while (Clock::now() < end) ReadSome(20);
}

void PtyProgram::Type(std::string_view bytes) {
  ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void PtyProgram::Signal(int number) { kill(pid_, number); }

bool PtyProgram::Running() {
  if (ended_) return false;
  // Zero means still running. Otherwise the child is reaped here and status_ is kept for Finish.
  if (waitpid(pid_, &status_, WNOHANG) == 0) return true;
  ended_ = true;
  return false;
}

void PtyProgram::StopWithShellModesThenContinue() {
  kill(pid_, SIGSTOP);
  int status = 0;
  // Waits until the program has really stopped, so that it cannot run on between the change of
  // modes and SIGCONT.
  waitpid(pid_, &status, WUNTRACED);
  tcsetattr(slave_, TCSANOW, &before);
  kill(pid_, SIGCONT);
}

void PtyProgram::Resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The kernel tells the foreground process group of a changed size with SIGWINCH. The model
  // screen keeps the size it was built with.
  ioctl(master_, TIOCSWINSZ, &size);
}

int PtyProgram::Finish() {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  // Output is read during the wait, because a program blocked on a full terminal would never end.
  while (!ended_ && waitpid(pid_, &status_, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
      break;
    }
    ReadSome(20);
  }
  ended_ = true;
  // Takes what is still buffered, until 20 ms pass with nothing to read.
  while (ReadSome(20)) {
  }
  tcgetattr(slave_, &after);
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  // A program ended by SIGKILL gives 1009.
  return 1000 + WTERMSIG(status_);  // killed: never a valid exit code
}

bool PtyProgram::ReadSome(int waitMs) {
  pollfd readable{master_, POLLIN, 0};
  // False means only that nothing could be read within the wait, not that the program has ended.
  if (poll(&readable, 1, waitMs) <= 0 || !(readable.revents & POLLIN)) return false;
  char buffer[8192];
  ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;
  output.append(buffer, static_cast<size_t>(n));
  return true;
}
