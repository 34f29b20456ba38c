/*
 * Runs the console from memory: a start clears the virtual screen and installs a stream back end
 * loaded with keys, and later calls reach that same object through one file-level pointer while it
 * stays active.
 */
#include "tests/support/scripted_console.h"

#include <memory>

#include "platform/console_backend.h"
#include "platform/stream_backend.h"
#include "platform/virtual_screen.h"

namespace {

// Does not own the back end; compare it with ActiveBackend() before dereferencing.
StreamBackend* scripted = nullptr;

// The scripted back end in use, or null when another back end is active.
StreamBackend* ActiveScriptedBackend() { return ActiveBackend() == scripted ? scripted : nullptr; }

}  // namespace

void StartScriptedConsole(std::string_view keys) {
  ClearVirtualScreen();
  auto backend = std::make_unique<StreamBackend>();
  backend->TypeAhead(keys);
  // Taken before the move below, which leaves `backend` null.
  scripted = backend.get();
  InstallBackend(std::move(backend));
}

void ScriptedTypeAhead(std::string_view keys) {
  if (StreamBackend* backend = ActiveScriptedBackend()) backend->TypeAhead(keys);
}

std::string ScriptedTranscript() {
  StreamBackend* backend = ActiveScriptedBackend();
  return backend != nullptr ? backend->Transcript() : std::string();
}

std::string ScreenRowText(int row) {
  std::string text(ScreenColumns, ' ');
  // A row off the screen reads as all blanks.
  if (row < 0 || row >= ScreenRows) return text;
  for (int column = 0; column < ScreenColumns; ++column) text[column] = screen.cell[row][column].character;
  return text;
}
