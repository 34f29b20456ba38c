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

bool stopped = false;

bool StreamForced() {
  const char* choice = std::getenv("ALIQUEST_CONSOLE");
  return choice != nullptr && std::strcmp(choice, "stream") == 0;
}

}  // namespace

ConsoleStart StartConsole() {
  // The text mode is set: a cleared screen with the cursor at the top left.
  ClearVirtualScreen();
  stopped = false;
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
  if (stopped) return;
  stopped = true;
  if (ConsoleBackend* backend = ActiveBackend()) backend->Stop();
}

bool TranscriptLineOpen() {
  auto* stream = dynamic_cast<StreamBackend*>(ActiveBackend());
  return stream != nullptr && stream->LineOpen();
}
