/*
 * Runs the program in a forked child with its standard streams on pipes and collects what it
 * writes. The public RunAliquest functions only choose options for Run, which feeds the input,
 * watches for a trigger, enforces the deadline and reaps the child; the child sets up its
 * descriptors, folder and limits before ExecAliquest replaces it. TempFolder gives a test its own
 * directory and whole-file access to it.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>

namespace {

// `text` is only a view, so the caller's string must live until Run returns.
struct SignalTrigger {
  std::string_view text;
  int signalNumber;
  std::string fileName;  // not empty: `text` is looked for in this file of the folder
};

// A file that does not exist yet reads as empty, so Run can start looking before the program has
// created it.
bool FileHolds(const std::filesystem::path& path, std::string_view text) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes.find(text) != std::string::npos;
}

// One poll loop serves all three pipes, so that neither side blocks for good on a full pipe while
// the other waits. The loop ends when standard output ends or the deadline passes; the rest of
// standard error and the exit status are taken after it.
ProgramRun Run(const std::vector<std::string>& arguments, std::string_view input,
               const std::filesystem::path& folder, std::chrono::milliseconds timeout,
               std::optional<SignalTrigger> trigger, std::optional<long> fileSizeLimit = std::nullopt,
               const std::filesystem::path* outputPath = nullptr) {
  int toChild[2];
  int fromChild[2];
  int errorsFromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0 || pipe(errorsFromChild) != 0)
    throw std::runtime_error("pipe failed");
  // The input the pipe holds is there before the program starts, as from a file: a key such as
  // Esc is then seen at the program's first look, however late this process is scheduled.
  fcntl(toChild[1], F_SETFL, O_NONBLOCK);
  size_t written = 0;
  while (written < input.size()) {
    ssize_t n = write(toChild[1], input.data() + written, input.size() - written);
    // A full pipe makes the non-blocking write fail, and the poll loop sends the rest. With a pipe
    // of 65536 bytes, an input of 100000 leaves 34464 for the loop.
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(toChild[0], STDIN_FILENO);
    dup2(fromChild[1], STDOUT_FILENO);
    dup2(errorsFromChild[1], STDERR_FILENO);
    // The originals must go once they are duplicated: a child that kept toChild[1] would hold its
    // own input open and never see its end.
    for (int fd :
         {toChild[0], toChild[1], fromChild[0], fromChild[1], errorsFromChild[0], errorsFromChild[1]})
      close(fd);
    if (chdir(folder.c_str()) != 0) _exit(126);
    // This comes after chdir, so a relative path counts from `folder`. The file must exist
    // already, as O_CREAT is not given. dup2 drops the child's last write end of the output pipe,
    // so the parent soon reads its end and the transcript stays empty.
    if (outputPath != nullptr) {
      const int output = open(outputPath->c_str(), O_WRONLY);
      if (output < 0 || dup2(output, STDOUT_FILENO) < 0) _exit(126);
      close(output);
    }
    if (fileSizeLimit) {
      // Soft and hard limit are equal, so an unprivileged program cannot raise the limit again.
      const rlimit limit{static_cast<rlim_t>(*fileSizeLimit), static_cast<rlim_t>(*fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    setenv("ALIQUEST_CONSOLE", "stream", 1);
    ExecAliquest(arguments);
  }
  // The parent's copies of the child's ends must be closed too, or the reads below would never see
  // the end of the output.
  close(toChild[0]);
  close(fromChild[1]);
  close(errorsFromChild[1]);
  // Writing to a program that has already gone then fails with an error, which closes the input
  // below, instead of killing the test process. The setting stays for the rest of the process.
  signal(SIGPIPE, SIG_IGN);

  ProgramRun run{"", -1, ""};
  bool outputOpen = true;
  bool errorsOpen = true;
  bool inputOpen = true;
  bool signalled = false;
  // With a trigger the input stays open even when all of it is written, so that the program does
  // not see its end before the signal.
  if (written == input.size() && !trigger) {
    close(toChild[1]);
    inputOpen = false;
  }
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (outputOpen) {
    bool more = inputOpen && written < input.size();
    // poll skips an entry with a negative descriptor and sets its revents to 0, so each pipe keeps
    // its place in the array.
    pollfd fds[3] = {{fromChild[0], POLLIN, 0},
                     {more ? toChild[1] : -1, POLLOUT, 0},
                     {errorsOpen ? errorsFromChild[0] : -1, POLLIN, 0}};
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // The child is reaped at the end of the function, where SIGKILL becomes exit code 128 + 9 =
      // 137.
      kill(pid, SIGKILL);
      break;
    }
    const bool watchingFile = trigger && !signalled && !trigger->fileName.empty();
    // A change in a file does not wake poll, so the wait is cut to 5 ms while a file is watched.
    const int wait =
        watchingFile ? std::min<int>(5, static_cast<int>(left.count())) : static_cast<int>(left.count());
    if (watchingFile && FileHolds(folder / trigger->fileName, trigger->text)) {
      kill(pid, trigger->signalNumber);
      signalled = true;
      if (inputOpen) close(toChild[1]);
      inputOpen = false;
      continue;
    }
    // After a failed poll, such as one interrupted by a signal, revents says nothing; the loop
    // starts again with the time left.
    if (poll(fds, 3, wait) < 0) continue;
    // POLLERR means that the reading end is closed. The write then fails and the input is closed,
    // even with a trigger.
    if (inputOpen && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(toChild[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 || (written == input.size() && !trigger)) {
        close(toChild[1]);
        inputOpen = false;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[65536];
      ssize_t n = read(fromChild[0], buffer, sizeof buffer);
      if (n <= 0) {
        outputOpen = false;
        continue;
      }
      run.transcript.append(buffer, static_cast<size_t>(n));
      // The whole transcript is searched, not just the new piece, so a trigger split between two
      // reads is found. `signalled` makes sure that the signal is sent only once.
      if (trigger && !signalled && trigger->fileName.empty() &&
          run.transcript.find(trigger->text) != std::string::npos) {
        kill(pid, trigger->signalNumber);
        signalled = true;
        if (inputOpen) close(toChild[1]);
        inputOpen = false;
      }
    }
    if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[4096];
      ssize_t n = read(errorsFromChild[0], buffer, sizeof buffer);
      // The end of standard error alone does not end the loop; its entry is just left out of the
      // next poll.
      if (n <= 0)
        errorsOpen = false;
      else
        run.errors.append(buffer, static_cast<size_t>(n));
    }
  }
  // Standard output has ended; what standard error still holds follows at the process's end.
  for (char buffer[4096]; errorsOpen;) {
    ssize_t n = read(errorsFromChild[0], buffer, sizeof buffer);
    if (n <= 0)
      errorsOpen = false;
    else
      run.errors.append(buffer, static_cast<size_t>(n));
  }
  if (inputOpen) close(toChild[1]);
  close(fromChild[0]);
  close(errorsFromChild[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status))
    run.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    run.exitCode = 128 + WTERMSIG(status);
  return run;
}

}  // namespace

ProgramRun RunAliquest(const std::vector<std::string>& arguments, std::string_view input,
                       const std::filesystem::path& folder, int timeoutSeconds) {
  // No trigger, so the input is closed as soon as it is all written.
  return Run(arguments, input, folder, std::chrono::seconds(timeoutSeconds), std::nullopt);
}

ProgramRun RunAliquestUntil(const std::vector<std::string>& arguments, std::string_view input,
                            const std::filesystem::path& folder, std::string_view trigger, int signalNumber,
                            int timeoutSeconds) {
  // The empty file name makes Run look for the trigger in the transcript.
  return Run(arguments, input, folder, std::chrono::seconds(timeoutSeconds),
             SignalTrigger{trigger, signalNumber, ""});
}

ProgramRun RunAliquestUntilFileHolds(const std::vector<std::string>& arguments, std::string_view input,
                                     const std::filesystem::path& folder, const std::string& fileName,
                                     std::string_view fileText, int signalNumber, int timeoutSeconds) {
  return Run(arguments, input, folder, std::chrono::seconds(timeoutSeconds),
             SignalTrigger{fileText, signalNumber, fileName});
}

ProgramRun RunAliquestWithFileLimit(const std::vector<std::string>& arguments, std::string_view input,
                                    const std::filesystem::path& folder, long limitBytes,
                                    int timeoutSeconds) {
  return Run(arguments, input, folder, std::chrono::seconds(timeoutSeconds), std::nullopt, limitBytes);
}

ProgramRun RunAliquestWritingTo(const std::vector<std::string>& arguments, std::string_view input,
                                const std::filesystem::path& folder, const std::filesystem::path& outputPath,
                                int timeoutSeconds) {
  return Run(arguments, input, folder, std::chrono::seconds(timeoutSeconds), std::nullopt, std::nullopt,
             &outputPath);
}

TempFolder::TempFolder() {
  std::random_device device;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    // create_directory returns false for a directory that is already there, and another number is
    // tried. Other failures throw.
    path_ = base / ("aliquest-test-" + std::to_string(device()));
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The overload with an error code does not throw for file errors, as a destructor must not.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TempFolder::Write(const std::string& name, std::string_view bytes) const {
  // Earlier contents are replaced, not added to.
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ProgramRun RunAliquestKilledAfter(const std::vector<std::string>& arguments, std::string_view input,
                                  const std::filesystem::path& folder, std::chrono::milliseconds after) {
  // The timeout itself is the moment of the kill; a program that ends sooner keeps its own exit
  // code.
  return Run(arguments, input, folder, after, std::nullopt);
}

void ExecAliquest(const std::vector<std::string>& arguments) {
  std::string binary = ALIQUEST_BINARY;
  // execv wants writable char pointers, so the arguments are copied. The copies must stay
  // unchanged while argv points into them.
  std::vector<std::string> copies(arguments);
  std::vector<char*> argv{binary.data()};
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  execv(binary.c_str(), argv.data());
  // Reached only when execv fails. _exit skips the exit handlers and buffered output that the
  // child inherited from the test process.
  _exit(127);
}
