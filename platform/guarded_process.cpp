// Starting a program under its guardian, reading its output, ending it.
#include "platform/guarded_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/guardian.h"
#include "platform/signals.h"

extern char** environ;

namespace {

// The jobs that run, for the signal end: the guardian's pid and our end of its control pipe
// (closing it tells the guardian to end the job), both 0 when none (the descriptor is kept
// plus one). A slot is taken by compare-and-swap.
constexpr int Slots = 64;
std::atomic<pid_t> slotGuardian[Slots];
std::atomic<int> slotControl[Slots];
std::atomic<bool> slotTaken[Slots];

int TakeSlot(pid_t guardian, int control) {
  for (int i = 0; i < Slots; ++i) {
    bool expected = false;
    if (!slotTaken[i].compare_exchange_strong(expected, true)) continue;
    slotControl[i].store(control + 1);
    slotGuardian[i].store(guardian);
    return i;
  }
  return -1;
}

// Closes the control descriptor of a slot once, whoever comes first.
void CloseControl(int slot) {
  const int fd = slotControl[slot].exchange(0) - 1;
  if (fd >= 0) close(fd);
}

void WaitFor(pid_t pid, int* status) {
  while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
  }
}

void ClosePipe(int fds[2]) {
  for (int i = 0; i < 2; ++i)
    if (fds[i] >= 0) close(fds[i]);
}

}  // namespace

void EndGuardedProcessesAtSignal() {
  for (int i = 0; i < Slots; ++i) CloseControl(i);
  for (int i = 0; i < Slots; ++i) {
    const pid_t guardian = slotGuardian[i].load();
    if (guardian > 0) waitpid(guardian, nullptr, 0);  // ECHILD when it was waited for already
  }
}

GuardedProcess::~GuardedProcess() { Stop(); }

std::string GuardedProcess::Start(const std::vector<std::string>& argv, const std::string& folder,
                                  const std::vector<int>& keep, const std::vector<std::string>& environment) {
  if (argv.empty()) return "no program to start";
  InstallSignalHandlers();
  std::vector<char*> arguments;
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  // Ours, but for the names `environment` sets; built here, since the guardian may not allocate.
  std::vector<char*> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view name(*entry, std::strcspn(*entry, "="));
    bool replaced = false;
    for (const std::string& setting : environment)
      replaced = replaced || (setting.size() > name.size() && setting.compare(0, name.size(), name) == 0 &&
                              setting[name.size()] == '=');
    if (!replaced) variables.push_back(*entry);
  }
  for (const std::string& setting : environment) variables.push_back(const_cast<char*>(setting.c_str()));
  variables.push_back(nullptr);

  int output[2] = {-1, -1};
  int errors[2] = {-1, -1};
  int control[2] = {-1, -1};
  int report[2] = {-1, -1};
  if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0 || pipe2(control, O_CLOEXEC) != 0 ||
      pipe2(report, O_CLOEXEC) != 0) {
    std::string reason = std::strerror(errno);
    for (int* fds : {output, errors, control, report}) ClosePipe(fds);
    return reason;
  }
  GuardianPlan plan{};
  plan.path = arguments[0];
  plan.argv = arguments.data();
  plan.envp = variables.data();
  plan.folder = folder.empty() ? nullptr : folder.c_str();
  plan.output = output[1];
  plan.errors = errors[1];
  plan.control = control[0];
  plan.startReport = report[1];
  plan.keep = keep.data();
  plan.keepCount = static_cast<int>(keep.size());
  plan.graceMilliseconds = GraceMilliseconds;

  pid_t guardian = -1;
  {
    // No signal end between the fork and the slot: the handler must know every guardian.
    EndingSignalsHeld held;
    guardian = fork();
    if (guardian == 0) RunGuardian(plan);
    if (guardian > 0) slot_ = TakeSlot(guardian, control[1]);
  }
  const int forkErrno = errno;
  close(output[1]);
  close(errors[1]);
  close(control[0]);
  close(report[1]);
  if (guardian < 0) {
    for (int fd : {output[0], errors[0], control[1], report[0]}) close(fd);
    return std::strerror(forkErrno);
  }
  guardian_ = guardian;
  output_ = output[0];
  errors_ = errors[0];
  // More jobs than slots: the signal end does not wait for this one, but our end still ends it.
  controlWithoutSlot_ = slot_ < 0 ? control[1] : -1;

  // The exec's errno, or the end of the report pipe once the program runs.
  int failure = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    Stop();
    return std::string("cannot run ") + argv[0] + ": " + std::strerror(failure);
  }
  for (int fd : {output_, errors_}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return "";
}

bool GuardedProcess::Read(std::string& output, std::string& errors, int milliseconds) {
  if (output_ < 0 && errors_ < 0) return false;
  pollfd watched[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
  if (poll(watched, 2, milliseconds) <= 0) return true;  // a negative descriptor is passed over
  int* descriptors[2] = {&output_, &errors_};
  std::string* texts[2] = {&output, &errors};
  for (int i = 0; i < 2; ++i) {
    if (*descriptors[i] < 0 || watched[i].revents == 0) continue;
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(*descriptors[i], buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<size_t>(got));
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
        close(*descriptors[i]);
        *descriptors[i] = -1;
      }
      break;
    }
  }
  return output_ >= 0 || errors_ >= 0;
}

int GuardedProcess::Finish() {
  if (guardian_ <= 0) return -1;
  int status = 0;
  WaitFor(guardian_, &status);
  Release();
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void GuardedProcess::Stop() {
  if (guardian_ <= 0) return;
  if (slot_ >= 0) CloseControl(slot_);
  if (controlWithoutSlot_ >= 0) close(controlWithoutSlot_);
  controlWithoutSlot_ = -1;
  WaitFor(guardian_, nullptr);
  Release();
}

void GuardedProcess::Release() {
  if (slot_ >= 0) {
    CloseControl(slot_);
    slotGuardian[slot_].store(0);
    slotTaken[slot_].store(false);
    slot_ = -1;
  }
  if (controlWithoutSlot_ >= 0) close(controlWithoutSlot_);
  controlWithoutSlot_ = -1;
  for (int* fd : {&output_, &errors_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  guardian_ = -1;
}
