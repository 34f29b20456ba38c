#include "platform/backend.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/console_backend.h"
#include "platform/signals.h"
#include "platform/stream_backend.h"
#include "platform/terminal_backend.h"
#include "platform/virtual_screen.h"

namespace {

// The install whose exit step has run: it runs once per back end.
unsigned stoppedInstall = 0;

bool StreamForced() {
  const char* choice = std::getenv("ALIQUEST_CONSOLE");
  return choice != nullptr && std::strcmp(choice, "stream") == 0;
}

}  // namespace

ConsoleStart StartConsole() {
  // The text mode is set: a cleared screen with the cursor at the top left.
  ClearVirtualScreen();
  // Before the terminal back end starts: it watches the resize notice.
  InstallSignalHandlers();
  if (!StreamForced() && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    std::unique_ptr<ConsoleBackend> terminal = MakeTerminalBackend();
    if (!terminal) return ConsoleStart::Refused;
    InstallBackend(std::move(terminal));
  } else {
    InstallBackend(std::make_unique<StreamBackend>(STDIN_FILENO, STDOUT_FILENO));
  }
  return ConsoleStart::Ready;
}

void StopConsole() {
  ConsoleBackend* backend = ActiveBackend();
  if (backend == nullptr || BackendInstallCount() == stoppedInstall) return;
  stoppedInstall = BackendInstallCount();
  backend->Stop();
}

bool TranscriptLineOpen() {
  auto* stream = dynamic_cast<StreamBackend*>(ActiveBackend());
  return stream != nullptr && stream->LineOpen();
}
