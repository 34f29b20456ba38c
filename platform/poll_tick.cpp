/*
 * Runs one detached thread that sleeps and raises a shared counter until the process ends.
 */
#include "platform/poll_tick.h"

#include <system_error>
#include <thread>

#include "platform/threads.h"

std::atomic<unsigned> poll_tick::count{0};

namespace {

// The timer sleeps, so a small stack does.
constexpr size_t TickStackBytes = 64 * 1024;

bool StartTicking() {
  try {
    SmallThread timer(
        [] {
          for (;;) {
            std::this_thread::sleep_for(PollTickPeriod);
            poll_tick::count.fetch_add(1, std::memory_order_relaxed);
          }
        },
        TickStackBytes);
    // The loop never returns, so it cannot be joined.
    timer.detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

bool StartPollTick() {
  // A failed start is remembered too: later calls return false without trying again.
  static const bool started = StartTicking();
  return started;
}
