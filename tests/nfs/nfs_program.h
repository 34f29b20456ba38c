#pragma once
// The built program run with the real CADO-NFS: which cado-nfs.py the tests use, aliquest
// started on pipes or in a pseudo-terminal and watched while it runs, and the processes of a
// job found by their command lines.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.h"

// The cado-nfs.py the tests run: $ALIQUEST_CADO_NFS; "" when it names no executable file.
inline std::string CadoNfsForTests() {
  const char* path = std::getenv("ALIQUEST_CADO_NFS");
  if (path == nullptr || path[0] == '\0' || access(path, X_OK) != 0) return "";
  return path;
}

// Skips the test, saying why, where no CADO-NFS is named.
#define SKIP_WITHOUT_CADO_NFS()                                                                        \
  if (CadoNfsForTests().empty()) {                                                                     \
    GTEST_SKIP() << "no CADO-NFS: set ALIQUEST_CADO_NFS to a cado-nfs.py to run the tests through it"; \
  }

// The processes (but this one) whose command line holds `text`, as "pid: command line".
inline std::vector<std::string> ProcessesHolding(const std::string& text) {
  std::vector<std::string> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* entry = readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos || std::stoi(name) == getpid()) continue;
    // Read with read(2): a process that ends meanwhile gives an error, not an exception.
    std::string line;
    const int fd = open(("/proc/" + name + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
      line.append(buffer, static_cast<size_t>(got));
    close(fd);
    for (char& c : line)
      if (c == '\0') c = ' ';
    // A zombie has an empty command line: it is gone but for its exit status.
    if (line.find(text) != std::string::npos) found.push_back(name + ": " + line);
  }
  closedir(proc);
  return found;
}

// aliquest running while the test watches: on pipes (the stream console; standard error
// apart) or in a pseudo-terminal of `rows` x 80 (everything in `output`).
class LiveProgram {
 public:
  using Clock = std::chrono::steady_clock;

  LiveProgram(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
              const std::vector<std::pair<std::string, std::string>>& environment = {}, int ptyRows = 0) {
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    int errors[2] = {-1, -1};
    std::string slaveName;
    if (ptyRows > 0) {
      master_ = posix_openpt(O_RDWR | O_NOCTTY);
      if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
      slaveName = ptsname(master_);
      winsize size{};
      size.ws_row = static_cast<unsigned short>(ptyRows);
      size.ws_col = 80;
      ioctl(master_, TIOCSWINSZ, &size);
      out_ = master_;
    } else if (pipe(input) != 0 || pipe(output) != 0 || pipe(errors) != 0) {
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      if (ptyRows > 0) {
        setsid();
        const int terminal = open(slaveName.c_str(), O_RDWR);
        if (terminal < 0) _exit(125);
        for (int fd : {0, 1, 2}) dup2(terminal, fd);
        close(terminal);
        close(master_);
        unsetenv("ALIQUEST_CONSOLE");
        setenv("TERM", "xterm", 1);
      } else {
        dup2(input[0], 0);
        dup2(output[1], 1);
        dup2(errors[1], 2);
        for (int* fds : {input, output, errors})
          for (int i = 0; i < 2; ++i) close(fds[i]);
        setenv("ALIQUEST_CONSOLE", "stream", 1);
      }
      if (chdir(folder.c_str()) != 0) _exit(126);
      for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
      ExecAliquest(arguments);
    }
    if (ptyRows == 0) {
      close(input[0]);
      close(output[1]);
      close(errors[1]);
      in_ = input[1];
      out_ = output[0];
      err_ = errors[0];
    }
    signal(SIGPIPE, SIG_IGN);
  }

  ~LiveProgram() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, out_, err_})
      if (fd >= 0) close(fd);
  }
  LiveProgram(const LiveProgram&) = delete;
  LiveProgram& operator=(const LiveProgram&) = delete;

  bool Started() const { return pid_ > 0; }

  void Type(const std::string& bytes) {
    const int fd = master_ >= 0 ? master_ : in_;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // No more input: the stream console's end of input.
  void CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  void Signal(int number) { kill(pid_, number); }

  // Reads what comes until `done` holds, at most `seconds`; false when it never held.
  bool WaitUntil(const std::function<bool()>& done, int seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (Clock::now() > deadline) return false;
      Pump(20);
    }
    return true;
  }
  bool WaitFor(const std::string& text, int seconds, size_t from = 0) {
    return WaitUntil([&] { return output.find(text, from) != std::string::npos; }, seconds);
  }

  // Waits for the end (at most `seconds`, then SIGKILL), reading everything; the exit status,
  // 128 + the signal's number when a signal ended it.
  int Finish(int seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      Pump(20);
    }
    ended_ = true;
    while (Pump(20)) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string output;
  std::string errors;

 private:
  // Reads what is there within `milliseconds`; false when nothing came.
  bool Pump(int milliseconds) {
    pollfd watched[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (poll(watched, err_ >= 0 ? 2 : 1, milliseconds) <= 0) return false;
    bool got = false;
    std::string* texts[2] = {&output, &errors};
    for (int i = 0; i < 2; ++i) {
      if (watched[i].fd < 0 || !(watched[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[8192];
      const ssize_t n = read(watched[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<size_t>(n));
        got = true;
      }
    }
    return got;
  }

  pid_t pid_ = -1;
  bool ended_ = false;
  int master_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
};
