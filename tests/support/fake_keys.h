#pragma once
// A console back end for tests that delivers given key events (also the ones a pipe cannot
// type: extended keys, Ctrl+M) and keeps the stream transcript of the screen.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/console_backend.h"
#include "platform/stream_backend.h"
#include "platform/virtual_screen.h"

class FakeKeys final : public ConsoleBackend {
 public:
  std::deque<KeyEvent> keys;  // waiting keys, for waits and polls alike
  int bells = 0;

  void CellWritten(int row, int column) override { transcript_.CellWritten(row, column); }
  void CursorMoved() override { transcript_.CursorMoved(); }
  void ScrolledUp(int lines) override { transcript_.ScrolledUp(lines); }
  void TextWrapped(int row) override { transcript_.TextWrapped(row); }
  void Bell() override {
    ++bells;
    transcript_.Bell();
  }
  void Flush(bool waiting) override { transcript_.Flush(waiting); }
  std::optional<KeyEvent> WaitKey() override { return PollKey(); }
  std::optional<KeyEvent> PollKey() override {
    if (keys.empty()) return std::nullopt;
    KeyEvent key = keys.front();
    keys.pop_front();
    return key;
  }
  void Stop() override {}
  void StopFromSignal() override {}
  std::string Transcript() { return transcript_.Transcript(); }

 private:
  StreamBackend transcript_;
};

// Installs a fresh FakeKeys on a cleared screen with the given keys waiting.
inline FakeKeys& StartFakeKeys(std::vector<KeyEvent> keys) {
  ClearVirtualScreen();
  auto backend = std::make_unique<FakeKeys>();
  FakeKeys& fake = *backend;
  fake.keys.assign(keys.begin(), keys.end());
  InstallBackend(std::move(backend));
  return fake;
}
