#pragma once
// Signals: the ends a user or the system can force, and terminal resizes.
#include <signal.h>

// SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE write out the open reports, end the separate
// programs that run (platform/guarded_process.h) and wait for them, give the console back (the back end's
// StopFromSignal) and end the program with exit code 128 + the signal's number; SIGWINCH and SIGCONT are
// noted for the terminal back end (size or modes may have changed); SIGXFSZ is ignored, so a write past the
// file-size limit fails as on a full disk. Call once, before the back end starts; calling again changes
// nothing.
void InstallSignalHandlers();

// A descriptor that becomes readable when the terminal was resized (-1 before the handlers
// are installed): a wait for input watches it too.
int ResizeNoticeDescriptor();
// True once after each resize or continue (or several); clears the notice. Cheap when there
// was none.
bool TakeResizeNotice();
// Clears the notice and empties its descriptor (it was seen readable).
void ClearResizeNotice();

// Holds back the ending signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE) on this thread
// for its scope, so that a signal end never cuts a step in two (the console's exit step, a
// buffer being written out); a signal sent meanwhile arrives when the scope ends.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};
