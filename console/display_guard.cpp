#include "console/display_guard.h"

#include <cstdlib>

#include "platform/backend.h"

bool StartDisplayGuard() {
  // Registered first, so that also an exit() from deep inside gives the screen back.
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(DisplayGuardExitStep);
  }
  return StartConsole() == ConsoleStart::Ready;
}

void DisplayGuardExitStep() { StopConsole(); }
