// The console under long work: a progress number rewritten in place, whole lines through the
// stream transcript, the factor search's keyboard poll, and a factorisation's progress line.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "console/console_primitives.h"
#include "console/progress_line.h"
#include "console/prompts.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/console_backend.h"
#include "platform/stream_backend.h"
#include "platform/terminal_backend.h"
#include "platform/virtual_screen.h"

namespace {

// A stream back end writing to /dev/null and reading from an empty pipe.
class NullStream {
 public:
  NullStream() {
    out_ = open("/dev/null", O_WRONLY);
    if (pipe(keys_) != 0) keys_[0] = keys_[1] = -1;
    ClearVirtualScreen();
    InstallBackend(std::make_unique<StreamBackend>(keys_[0], out_));
  }
  ~NullStream() {
    InstallBackend(nullptr);
    for (int fd : {out_, keys_[0], keys_[1]}) close(fd);
  }

 private:
  int out_;
  int keys_[2];
};

void ProgressRewrite(benchmark::State& state) {
  NullStream stream;
  ConsoleWrite("Progress: ");
  int64_t n = 0;
  for (auto _ : state) {
    SetCursor(0, 10);
    ConsoleWriteInt(++n);
    ConsoleFlush();
  }
}
BENCHMARK(ProgressRewrite);

void StreamLines(benchmark::State& state) {
  NullStream stream;
  for (auto _ : state) {
    ScreenWrite("      1234   ");
    ScreenWrite("2^2 * 3 * 7 * 4231");
    ConsoleWriteLineEnd();
  }
}
BENCHMARK(StreamLines);

void SearchPoll(benchmark::State& state) {
  NullStream stream;
  KeyboardPoll poll;
  for (auto _ : state) benchmark::DoNotOptimize(poll());
}
BENCHMARK(SearchPoll);

// A stage report while the line is still quiet (the first second of every factorisation).
void ProgressReportQuiet(benchmark::State& state) {
  NullStream stream;
  ProgressLine line;
  line.Begin();
  uint64_t done = 0;
  for (auto _ : state) line.Report("ECM", 60, ++done, 1000);
}
BENCHMARK(ProgressReportQuiet);

// A stage report drawn every time, into the window title of a terminal back end on /dev/null:
// the cost of one update of the line.
void ProgressReportShown(benchmark::State& state) {
  int keys[2];
  if (pipe(keys) != 0) return;
  const int out = open("/dev/null", O_WRONLY);
  ClearVirtualScreen();
  InstallBackend(MakeTerminalBackendOn(keys[0], out, 30));
  {
    ProgressLine line(std::chrono::seconds(0), std::chrono::seconds(0));
    uint64_t done = 0;
    for (auto _ : state) line.Report("SIQS", 80, ++done, 100000);
  }
  InstallBackend(nullptr);
  for (int fd : {out, keys[0], keys[1]}) close(fd);
}
BENCHMARK(ProgressReportShown);

}  // namespace

BENCHMARK_MAIN();
