// Signal handlers. Everything a handler does is async-signal-safe: it writes to a pipe, or
// writes out the open reports and calls the back end's StopFromSignal, then ends the
// process with _exit.
#include "platform/signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console_backend.h"
#include "platform/files.h"
#include "platform/guarded_process.h"

namespace {

volatile sig_atomic_t resized = 0;
int resizePipe[2] = {-1, -1};
bool installed = false;

// SIGPIPE too: when the reader of the transcript goes (`| head`), the program ends as it would
// at Ctrl+C, with its reports written out, instead of dying with them half written.
constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

void OnEndingSignal(int number) {
  TextOutput::WriteOutReportsAtSignal();
  WholeFile::RemoveTemporariesAtSignal();
  EndGuardedProcessesAtSignal();  // no process of a job outlives us
  if (ConsoleBackend* backend = ActiveBackend()) backend->StopFromSignal();
  _exit(128 + number);
}

void OnResize(int) {
  int saved = errno;
  resized = 1;
  if (resizePipe[1] >= 0) {
    char byte = 0;
    ssize_t ignored = write(resizePipe[1], &byte, 1);  // a full pipe already says "resized"
    (void)ignored;
  }
  errno = saved;
}

}  // namespace

void InstallSignalHandlers() {
  if (installed) return;
  installed = true;
  if (pipe(resizePipe) == 0) {
    for (int fd : resizePipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  } else {
    resizePipe[0] = resizePipe[1] = -1;
  }

  struct sigaction ending {};
  ending.sa_handler = OnEndingSignal;
  sigemptyset(&ending.sa_mask);
  // One ending at a time: a second signal waits until the first has given the console back.
  for (int number : endingSignals) sigaddset(&ending.sa_mask, number);
  for (int number : endingSignals) {
    // A signal ignored from the start stays ignored (nohup for a run of days).
    struct sigaction before {};
    if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(number, &ending, nullptr);
  }

  // A write past the file-size limit then fails with EFBIG and ends in run-time error 101,
  // with the screen given back, instead of killing the process.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);

  struct sigaction resize {};
  resize.sa_handler = OnResize;
  sigemptyset(&resize.sa_mask);
  resize.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &resize, nullptr);
  // After a stop and `fg` the shell may have put its own modes back: set ours, draw again.
  sigaction(SIGCONT, &resize, nullptr);
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int number : endingSignals) sigaddset(&ending, number);
  pthread_sigmask(SIG_BLOCK, &ending, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

int ResizeNoticeDescriptor() { return resizePipe[0]; }

bool TakeResizeNotice() {
  if (!resized) return false;
  ClearResizeNotice();
  return true;
}

void ClearResizeNotice() {
  resized = 0;
  char bytes[64];
  while (resizePipe[0] >= 0 && read(resizePipe[0], bytes, sizeof bytes) > 0) {
  }
}
