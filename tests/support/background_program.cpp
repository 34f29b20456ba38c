/*
 * Runs the program as a child process with pipes for its input, output and errors, so that a test
 * can act while it runs. Type writes to the child; ReadSome moves what it has printed into
 * transcript_, which WaitFor searches and Finish returns. Output is read only inside those two
 * calls. Finish closes the input and reaps the child, so it comes last; without it the destructor
 * kills and reaps.
 */
#include "tests/support/background_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

BackgroundAliquest::BackgroundAliquest(const std::vector<std::string>& arguments,
                                       const std::filesystem::path& folder, std::string_view input) {
  int toChild[2];
  int fromChild[2];
  int errorsFromChild[2];
  // Close-on-exec: a second program started meanwhile must not hold this one's input open.
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0 ||
      pipe2(errorsFromChild, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // dup2 makes copies without close-on-exec, so these three stay open across an exec.
    dup2(toChild[0], STDIN_FILENO);
    dup2(fromChild[1], STDOUT_FILENO);
    dup2(errorsFromChild[1], STDERR_FILENO);
    for (int fd :
         {toChild[0], toChild[1], fromChild[0], fromChild[1], errorsFromChild[0], errorsFromChild[1]})
      close(fd);
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("ALIQUEST_CONSOLE", "stream", 1);
    ExecAliquest(arguments);
  }
  // With the child's ends still open here, reading would not meet an end of file when the child
  // exits.
  close(toChild[0]);
  close(fromChild[1]);
  close(errorsFromChild[1]);
  // Typing to a child that has ended then makes write fail, where SIGPIPE would end the test
  // process.
  signal(SIGPIPE, SIG_IGN);
  input_ = toChild[1];
  output_ = fromChild[0];
  errors_ = errorsFromChild[0];
  Type(input);
}

BackgroundAliquest::~BackgroundAliquest() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {input_, output_, errors_})
    if (fd >= 0) close(fd);
}

void BackgroundAliquest::Type(std::string_view bytes) {
  while (!bytes.empty() && input_ >= 0) {
    const ssize_t n = write(input_, bytes.data(), bytes.size());
    if (n <= 0) break;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void BackgroundAliquest::Signal(int number) {
  if (pid_ > 0) kill(pid_, number);
}

// Running out of time with nothing to read also gives true, so callers keep their own deadline.
bool BackgroundAliquest::ReadSome(int waitMilliseconds) {
  pollfd fds{output_, POLLIN, 0};
  if (poll(&fds, 1, waitMilliseconds) <= 0) return true;
  char buffer[65536];
  const ssize_t n = read(output_, buffer, sizeof buffer);
  if (n <= 0) return false;
  transcript_.append(buffer, static_cast<size_t>(n));
  return true;
}

bool BackgroundAliquest::WaitFor(std::string_view text, int timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (transcript_.find(text) == std::string::npos) {
    if (!ReadSome(20)) return false;
    if (std::chrono::steady_clock::now() > deadline) return transcript_.find(text) != std::string::npos;
  }
  return true;
}

ProgramRun BackgroundAliquest::Finish(int timeoutSeconds) {
  if (input_ >= 0) close(input_);
  input_ = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (ReadSome(20)) {
    // The loop goes on after the kill until the pipe ends, so output already written is kept.
    if (std::chrono::steady_clock::now() > deadline) kill(pid_, SIGKILL);
  }
  ProgramRun run{transcript_, -1, ""};
  char buffer[4096];
  for (ssize_t n; (n = read(errors_, buffer, sizeof buffer)) > 0;)
    run.errors.append(buffer, static_cast<size_t>(n));
  int status = 0;
  waitpid(pid_, &status, 0);
  // Keeps the destructor and Signal away from a process number that is already reaped.
  pid_ = -1;
  // Death by a signal counts as 128 plus its number: SIGKILL (9) gives 137.
  if (WIFEXITED(status))
    run.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    run.exitCode = 128 + WTERMSIG(status);
  return run;
}
