// The console under long work: a progress number rewritten in place, whole lines through the
// stream transcript, and the factor search's keyboard poll.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/console_backend.h"
#include "platform/stream_backend.h"
#include "platform/virtual_screen.h"
#include "console/console_primitives.h"
#include "console/prompts.h"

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

}  // namespace

BENCHMARK_MAIN();
