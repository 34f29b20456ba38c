// How long each factoring method takes to stop after an Esc, and how far apart its polls are.
//
// EscToStop: the method runs on the calling thread with the factor search's keyboard poll over
// the terminal back end, whose keyboard is a pipe; another thread types ESC into the pipe after
// a delay. The time measured runs from that write to the method's return (the lone-Esc timeout
// of 30 ms included, as in a terminal).
//
// PollGaps: the method runs to its end with a poll that never stops it and notes the longest
// wall time between two calls: how late that loop would see an Esc if every call looked.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "bignum/decimal.h"
#include "console/prompts.h"
#include "factor/ecm/ecm.h"
#include "factor/ecm/pminus1.h"
#include "factor/factor_search.h"
#include "factor/factorise.h"
#include "factor/siqs/siqs.h"
#include "platform/console_backend.h"
#include "platform/terminal_backend.h"
#include "platform/virtual_screen.h"

namespace {

using Clock = std::chrono::steady_clock;

BigNumber Dec(const char* text) {
  BigNumber n{};
  DecimalToBig(text, n);
  return n;
}

// Two 50-digit primes (the next primes after 6.02214076e49 and 2.99792458e49), and two of 35
// digits (after 31415926535897932384626433832795029 and 57721566490153286060651209008240243).
const char* const C100 =
    "1805392380862388080000000000000000000000000000005307115254600000000000000000000000000000000000000513";
const char* const C70 = "1813376492391603499613134531271042509076082914243746421583431865048583";
// A C60 the sieve splits in a few seconds (primes after 771828182845904523536028747135 and
// 314159265358979323846264338327): the whole run, algebra included.
const char* const C60 = "242476974906225332577767678028464645397174209936602066552679";
// After 4142135623730950488016887242096980785696 and 7320508075688772935274463415058723669428.
const char* const C80 = "30322537284120575586814900899032094646740921044794774582311889236741279911744657";

// The terminal back end on a pipe: keys typed into keys_[1] reach the console's polls.
class PipeKeyboard {
 public:
  PipeKeyboard() {
    out_ = open("/dev/null", O_WRONLY);
    if (pipe(keys_) != 0) keys_[0] = keys_[1] = -1;
    ClearVirtualScreen();
    InstallBackend(MakeTerminalBackendOn(keys_[0], out_, 30));
  }
  ~PipeKeyboard() {
    InstallBackend(nullptr);
    for (int fd : {out_, keys_[0], keys_[1]}) close(fd);
  }
  void TypeEsc() {
    if (write(keys_[1], "\x1b", 1) != 1) return;
  }

 private:
  int out_;
  int keys_[2];
};

// Runs `method` with the keyboard poll; an Esc is typed `delay` after its start. The time
// from the Esc to the return is the iteration's time.
void MeasureEscToStop(benchmark::State& state, std::chrono::milliseconds delay,
                      const std::function<uint16_t(const FactorControl&)>& method) {
  PipeKeyboard keyboard;
  double worst = 0;
  for (auto _ : state) {
    KeyboardPoll poll;
    FactorControl control;
    control.poll = [&poll] { return poll(); };
    control.threads = static_cast<unsigned>(state.range(0));
    std::atomic<int64_t> typedAt{0};
    std::thread typist([&] {
      std::this_thread::sleep_for(delay);
      typedAt = Clock::now().time_since_epoch().count();
      keyboard.TypeEsc();
    });
    const uint16_t status = method(control);
    const Clock::time_point returned = Clock::now();
    typist.join();
    if (status != FactorInterrupted) {
      state.SkipWithError("the method ended before the Esc");
      break;
    }
    const double seconds =
        std::chrono::duration<double>(returned - Clock::time_point(Clock::duration(typedAt.load()))).count();
    worst = std::max(worst, seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["worst_ms"] = worst * 1000;
}

void EscToStopRho(benchmark::State& state) {
  const BigNumber n = Dec(C100);
  MeasureEscToStop(state, std::chrono::milliseconds(1000), [&n](const FactorControl& given) {
    FactorControl control = given;
    control.settings.shiftBound = 65535;  // rho goes on for days
    uint16_t shift = 1;
    BigNumber factor;
    return FindFactor(n, shift, factor, control);
  });
}
BENCHMARK(EscToStopRho)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// B1 = 1e6, B2 = 1.5e8 on the C100: the prime-power product and stage one take the first
// half second, the list of primes to B2 and stage two about a second and a half after it.
void EscToStopPMinus1(benchmark::State& state) {
  const BigNumber n = Dec(C100);
  MeasureEscToStop(state, std::chrono::milliseconds(state.range(1)), [&n](const FactorControl& control) {
    BigNumber factor;
    return PMinus1FindFactor(n, 1000000, 150000000, control, factor);
  });
}
BENCHMARK(EscToStopPMinus1)
    ->Args({1, 150})   // the product of stage one
    ->Args({1, 1400})  // stage two
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The 35-digit level's curves (B1 = 1e6) on the C100, on 1 and 15 threads.
void EscToStopEcm(benchmark::State& state) {
  const BigNumber n = Dec(C100);
  MeasureEscToStop(state, std::chrono::milliseconds(1500), [&n](const FactorControl& control) {
    BigNumber factor;
    return EcmFindFactor(n, EcmSchedule[4], control, factor);
  });
}
BENCHMARK(EscToStopEcm)->Arg(1)->Arg(15)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void EscToStopSieve(benchmark::State& state) {
  const BigNumber n = Dec(C70);
  MeasureEscToStop(state, std::chrono::milliseconds(2000), [&n](const FactorControl& control) {
    BigNumber factor;
    return SiqsFindFactor(n, control, factor);
  });
}
BENCHMARK(EscToStopSieve)->Arg(1)->Arg(15)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A poll that never stops and notes the longest time between two calls, from the first call
// to the last.
class GapPoll {
 public:
  bool operator()() {
    const Clock::time_point now = Clock::now();
    if (calls_++ > 0 && now - last_ > longest_) {
      longest_ = now - last_;
      longestEnd_ = now;
    }
    last_ = now;
    return false;
  }
  double LongestMs() const { return std::chrono::duration<double, std::milli>(longest_).count(); }
  // When the longest gap ended, in seconds from `start`: which phase it was in.
  double LongestEndSeconds(Clock::time_point start) const {
    return std::chrono::duration<double>(longestEnd_ - start).count();
  }
  uint64_t Calls() const { return calls_; }

 private:
  Clock::time_point last_{};
  Clock::time_point longestEnd_{};
  Clock::duration longest_{};
  uint64_t calls_ = 0;
};

void MeasureGaps(benchmark::State& state, const std::function<uint16_t(const FactorControl&)>& method) {
  double longest = 0, at = 0, seconds = 0;
  uint64_t calls = 0;
  for (auto _ : state) {
    GapPoll gaps;
    FactorControl control;
    control.poll = [&gaps] { return gaps(); };
    control.threads = static_cast<unsigned>(state.range(0));
    const Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(method(control));
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (gaps.LongestMs() > longest) {
      longest = gaps.LongestMs();
      at = gaps.LongestEndSeconds(start);
    }
    calls = gaps.Calls();
  }
  state.counters["longest_gap_ms"] = longest;
  state.counters["gap_ended_at_s"] = at;
  state.counters["run_s"] = seconds;
  state.counters["polls"] = static_cast<double>(calls);
}

void PollGapsPMinus1(benchmark::State& state) {
  const BigNumber n = Dec(C100);
  MeasureGaps(state, [&n](const FactorControl& control) {
    BigNumber factor;
    return PMinus1FindFactor(n, 1000000, 50000000, control, factor);
  });
}
BENCHMARK(PollGapsPMinus1)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void PollGapsEcm(benchmark::State& state) {
  const BigNumber n = Dec(C100);
  MeasureGaps(state, [&n](const FactorControl& control) {
    BigNumber factor;
    EcmLevel level = EcmSchedule[5];
    level.curves = static_cast<uint32_t>(control.threads);
    return EcmFindFactor(n, level, control, factor);
  });
}
BENCHMARK(PollGapsEcm)->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

// The whole sieve of a C60, and of a C80 (a minute on three cores): sieving, filtering,
// algebra and square roots.
void PollGapsSieve(benchmark::State& state, const char* text) {
  const BigNumber n = Dec(text);
  MeasureGaps(state, [&n](const FactorControl& control) {
    BigNumber factor;
    return SiqsFindFactor(n, control, factor);
  });
}
BENCHMARK_CAPTURE(PollGapsSieve, C60, C60)->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PollGapsSieve, C80, C80)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
