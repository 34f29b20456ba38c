#pragma once
// The clock of the polls of long work: a count that a timer thread raises every
// PollTickPeriod, so that a poll called millions of times a second tells that time has passed
// with one relaxed load, and looks at the keyboard only then.
#include <atomic>
#include <chrono>

constexpr std::chrono::milliseconds PollTickPeriod{50};

namespace poll_tick {
extern std::atomic<unsigned> count;
}

// Starts the timer thread, once for the program (thread-safe; later calls cost a load).
// False when the system gives no thread: the count then stays where it is.
bool StartPollTick();
// Raised by one every PollTickPeriod once started; wraps around.
inline unsigned PollTickCount() { return poll_tick::count.load(std::memory_order_relaxed); }
