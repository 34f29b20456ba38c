// The guardian process. Everything here runs in the child of a fork of a process that may have
// threads, so it calls only async-signal-safe functions and raw system calls, and allocates
// nothing: its tables are static.
#include "platform/guardian.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace {

// Processes read from /proc in one scan; a machine with more is scanned in part.
constexpr int MaxProcesses = 1 << 16;
// Descendants of one guardian that a scan can follow.
constexpr int MaxDescendants = 1 << 12;
// How often the guardian looks whether the program has ended.
constexpr int WatchMilliseconds = 50;
// After SIGKILL, how long to wait for a process stuck in the kernel before giving up on it.
constexpr int LastWaitMilliseconds = 10000;

pid_t scannedPid[MaxProcesses];
pid_t scannedParent[MaxProcesses];
char scannedState[MaxProcesses];
pid_t descendants[MaxDescendants];
char directoryBuffer[1 << 15];

struct DirectoryEntry {  // the layout getdents64 writes
  unsigned long long inode;
  long long offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

long long NowMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void SleepMilliseconds(int milliseconds) { poll(nullptr, 0, milliseconds); }

// A decimal name of /proc as a pid; 0 when it is not one.
pid_t ParsePid(const char* text) {
  pid_t value = 0;
  if (*text == '\0') return 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return 0;
    value = value * 10 + (*text - '0');
  }
  return value;
}

// The state and parent of process `pid` from /proc/PID/stat ("pid (name) S ppid ..."; the name
// may hold blanks and parentheses, so the fields are read after its last ')').
bool ReadStat(pid_t pid, char& state, pid_t& parent) {
  char path[32] = "/proc/";
  int at = 6;
  char digits[12];
  int count = 0;
  for (pid_t rest = pid; rest > 0; rest /= 10) digits[count++] = static_cast<char>('0' + rest % 10);
  while (count > 0) path[at++] = digits[--count];
  const char tail[] = "/stat";
  for (const char c : tail) path[at++] = c;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[512];
  const ssize_t length = read(fd, text, sizeof text - 1);
  close(fd);
  if (length <= 0) return false;
  int nameEnd = -1;
  for (int i = 0; i < length; ++i)
    if (text[i] == ')') nameEnd = i;
  if (nameEnd < 0 || nameEnd + 4 >= length) return false;
  state = text[nameEnd + 2];
  parent = 0;
  for (int i = nameEnd + 4; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
    parent = parent * 10 + (text[i] - '0');
  return true;
}

// Every process of /proc with its parent and state; returns how many.
int ScanProcesses() {
  const int directory = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return 0;
  int count = 0;
  for (;;) {
    const long got = syscall(SYS_getdents64, directory, directoryBuffer, sizeof directoryBuffer);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const DirectoryEntry*>(directoryBuffer + at);
      at += entry->length;
      const pid_t pid = ParsePid(entry->name);
      if (pid == 0 || count == MaxProcesses) continue;
      char state = 0;
      pid_t parent = 0;
      if (!ReadStat(pid, state, parent)) continue;  // ended meanwhile
      scannedPid[count] = pid;
      scannedParent[count] = parent;
      scannedState[count] = state;
      ++count;
    }
  }
  close(directory);
  return count;
}

bool IsListed(pid_t pid, int count) {
  for (int i = 0; i < count; ++i)
    if (descendants[i] == pid) return true;
  return false;
}

// Closes every descriptor from `first` on except those in keep[0 .. count-1].
void CloseAllBut(int first, const int* keep, int count) {
  for (int fd = first;;) {
    int next = -1;  // the lowest kept descriptor at or above fd
    for (int i = 0; i < count; ++i)
      if (keep[i] >= fd && (next < 0 || keep[i] < next)) next = keep[i];
    const unsigned last = next < 0 ? ~0u : static_cast<unsigned>(next - 1);
    if (next != fd && syscall(SYS_close_range, static_cast<unsigned>(fd), last, 0u) != 0) {
      const int end = next < 0 ? 65536 : next;  // a kernel without close_range
      for (int d = fd; d < end; ++d) close(d);
    }
    if (next < 0) return;
    fd = next + 1;
  }
}

void SetAllSignalsDefault() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (int number = 1; number < NSIG; ++number) {
    if (number == SIGKILL || number == SIGSTOP) continue;
    sigaction(number, &standard, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

void WriteErrno(int fd, int value) {
  ssize_t ignored = write(fd, &value, sizeof value);
  (void)ignored;
}

// The program's side of the fork: its own process group, death with the guardian, the
// descriptors it is given, then exec.
[[noreturn]] void StartProgram(const GuardianPlan& plan, pid_t guardian, int nullInput) {
  setpgid(0, 0);
  SetAllSignalsDefault();  // ignored signals would stay ignored across exec
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != guardian) _exit(127);  // the guardian died before the line above
  if (dup2(nullInput, STDIN_FILENO) < 0 || dup2(plan.output, STDOUT_FILENO) < 0 ||
      dup2(plan.errors, STDERR_FILENO) < 0) {
    WriteErrno(plan.startReport, errno);
    _exit(127);
  }
  CloseAllBut(3, &plan.startReport, 1);  // the report closes itself at the exec
  if (plan.folder != nullptr && chdir(plan.folder) != 0) {
    WriteErrno(plan.startReport, errno);
    _exit(127);
  }
  execve(plan.path, plan.argv, plan.envp);
  WriteErrno(plan.startReport, errno);
  _exit(127);
}

// Reaps every ended child; notes the program's status. False when no child is left.
bool ReapChildren(pid_t program, bool& programEnded, int& programStatus) {
  for (;;) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid == 0) return true;
    if (pid < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (pid == program) {
      programEnded = true;
      programStatus = status;
    }
  }
}

}  // namespace

int SignalDescendants(pid_t ancestor, int signal) {
  const int count = ScanProcesses();
  int listed = 0;
  // Pass after pass, since a child may be listed before its parent.
  for (bool grew = true; grew;) {
    grew = false;
    for (int i = 0; i < count && listed < MaxDescendants; ++i) {
      if (IsListed(scannedPid[i], listed)) continue;
      if (scannedParent[i] == ancestor || IsListed(scannedParent[i], listed)) {
        descendants[listed++] = scannedPid[i];
        grew = true;
      }
    }
  }
  int living = 0;
  for (int i = 0; i < count; ++i) {
    if (!IsListed(scannedPid[i], listed) || scannedState[i] == 'Z' || scannedState[i] == 'X') continue;
    ++living;
    if (signal != 0) kill(scannedPid[i], signal);
  }
  return living;
}

namespace {

// A descriptor below 3 moved above (we may have been started with standard input closed, so
// that a pipe got descriptor 0): the guardian's own 0, 1 and 2 become /dev/null.
int AboveStandard(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  return moved < 0 ? fd : moved;
}

}  // namespace

void RunGuardian(const GuardianPlan& given) {
  GuardianPlan plan = given;
  plan.output = AboveStandard(plan.output);
  plan.errors = AboveStandard(plan.errors);
  plan.control = AboveStandard(plan.control);
  plan.startReport = AboveStandard(plan.startReport);
  int keepMoved[8];
  const int keepCount = plan.keepCount < 8 ? plan.keepCount : 8;
  for (int i = 0; i < keepCount; ++i) keepMoved[i] = AboveStandard(plan.keep[i]);
  plan.keep = keepMoved;
  plan.keepCount = keepCount;
  const pid_t self = getpid();
  SetAllSignalsDefault();
  // Only the control descriptor ends the guardian: the terminal's signals, a hang-up and a
  // stray SIGTERM leave it to finish its work.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (const int number : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU})
    sigaction(number, &ignore, nullptr);
  setpgid(0, 0);
  prctl(PR_SET_CHILD_SUBREAPER, 1);

  // Our descriptors are none of the guardian's business: holding a pipe of ours open would
  // keep its reader waiting, holding another guardian's control descriptor would keep that
  // job alive.
  const int nullInput = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nullInput < 0) {
    WriteErrno(plan.startReport, errno);
    _exit(127);
  }
  dup2(nullInput, STDIN_FILENO);
  dup2(nullInput, STDOUT_FILENO);
  dup2(nullInput, STDERR_FILENO);
  int keep[16];
  int kept = 0;
  for (const int fd : {plan.output, plan.errors, plan.control, plan.startReport, nullInput})
    keep[kept++] = fd;
  for (int i = 0; i < plan.keepCount && kept < 16; ++i) keep[kept++] = plan.keep[i];
  CloseAllBut(3, keep, kept);

  const pid_t program = fork();
  if (program < 0) {
    WriteErrno(plan.startReport, errno);
    _exit(127);
  }
  if (program == 0) StartProgram(plan, self, nullInput);
  setpgid(program, program);  // also here, so that the group exists before we signal it
  close(plan.output);
  close(plan.errors);
  close(plan.startReport);
  close(nullInput);

  bool programEnded = false;
  int programStatus = 0;
  bool asked = false;
  while (!programEnded && !asked) {
    pollfd control{plan.control, POLLIN, 0};
    if (poll(&control, 1, WatchMilliseconds) > 0) {
      char byte = 0;
      const ssize_t got = read(plan.control, &byte, 1);
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) asked = true;
    }
    ReapChildren(program, programEnded, programStatus);
  }

  // The program's group (which outlives the program while a member lives) and everything
  // descended from us, including the daemons that left the group and were handed to us.
  kill(-program, SIGTERM);
  SignalDescendants(self, SIGTERM);
  const long long killAt = NowMilliseconds() + plan.graceMilliseconds;
  bool killed = false;
  while (ReapChildren(program, programEnded, programStatus)) {
    const long long now = NowMilliseconds();
    if (!killed && now >= killAt) {
      killed = true;
      kill(-program, SIGKILL);
    }
    if (killed) {
      SignalDescendants(self, SIGKILL);
      if (now >= killAt + LastWaitMilliseconds) break;
    }
    SleepMilliseconds(10);
  }
  if (asked || !programEnded) _exit(0);
  if (WIFEXITED(programStatus)) _exit(WEXITSTATUS(programStatus));
  _exit(128 + (WIFSIGNALED(programStatus) ? WTERMSIG(programStatus) : 0));
}
