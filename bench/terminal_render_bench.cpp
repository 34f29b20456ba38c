// Cost of drawing the screen on a terminal: the diff renderer's frames and the back end's
// flush and keyboard poll as long work calls them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/console_backend.h"
#include "platform/diff_renderer.h"
#include "platform/terminal_backend.h"
#include "platform/virtual_screen.h"

namespace {

VirtualScreen Filled() {
  VirtualScreen s{};
  for (int r = 0; r < ScreenRows; ++r)
    for (int c = 0; c < ScreenColumns; ++c) s.cell[r][c] = {static_cast<char>('!' + (r * 7 + c) % 90), 7};
  return s;
}

void BM_RenderFullFrame(benchmark::State& state) {
  VirtualScreen want = Filled();
  std::string out;
  for (auto _ : state) {
    ShownScreen shown{};
    out.clear();
    RenderScreen(shown, want, 0, true, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_RenderFullFrame);

// A chain listing: one line scrolls in at the bottom per frame.
void BM_RenderScrolledLine(benchmark::State& state) {
  const bool useScroll = state.range(0) != 0;
  VirtualScreen want = Filled();
  ShownScreen shown{};
  std::string out;
  RenderScreen(shown, want, 0, useScroll, out);
  int line = 0;
  for (auto _ : state) {
    std::memmove(&want.cell[0][0], &want.cell[1][0], sizeof(ScreenCell) * ScreenColumns * (ScreenRows - 1));
    for (int c = 0; c < ScreenColumns; ++c)
      want.cell[24][c] = {c < 70 ? static_cast<char>('0' + (line + c) % 10) : ' ', 7};
    ++line;
    out.clear();
    RenderScreen(shown, want, 1, useScroll, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_RenderScrolledLine)->Arg(1)->Arg(0);

void BM_RenderOneCell(benchmark::State& state) {
  VirtualScreen want = Filled();
  ShownScreen shown{};
  std::string out;
  RenderScreen(shown, want, 0, true, out);
  int n = 0;
  for (auto _ : state) {
    want.cell[12][n % 80].character = static_cast<char>('a' + n % 26);
    ++n;
    out.clear();
    RenderScreen(shown, want, 0, true, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_RenderOneCell);

// The back end on a pipe (no keys) drawing into /dev/null.
class BackendOnPipe {
 public:
  BackendOnPipe() {
    if (pipe(keys_) != 0) keys_[0] = keys_[1] = -1;
    output_ = open("/dev/null", O_WRONLY);
    ClearVirtualScreen();
    InstallBackend(MakeTerminalBackendOn(keys_[0], output_, 30));
    ActiveBackend()->Flush(true);
  }
  ~BackendOnPipe() {
    InstallBackend(nullptr);
    close(keys_[0]);
    close(keys_[1]);
    close(output_);
  }

 private:
  int keys_[2];
  int output_;
};

void BM_FlushNothingChanged(benchmark::State& state) {
  BackendOnPipe backend;
  for (auto _ : state) ActiveBackend()->Flush(false);
}
BENCHMARK(BM_FlushNothingChanged);

// Progress output: a character, then a flush that is mostly not due.
void BM_WriteAndFlush(benchmark::State& state) {
  BackendOnPipe backend;
  for (auto _ : state) {
    ConsoleWrite(".");
    ActiveBackend()->Flush(false);
  }
}
BENCHMARK(BM_WriteAndFlush);

void BM_PollKeyNothingWaiting(benchmark::State& state) {
  BackendOnPipe backend;
  for (auto _ : state) benchmark::DoNotOptimize(ConsolePollKey());
}
BENCHMARK(BM_PollKeyNothingWaiting);

}  // namespace

BENCHMARK_MAIN();
