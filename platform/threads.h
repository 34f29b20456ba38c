#pragma once
// Threads with a small stack of their own size and the asynchronous signals held back, for
// the workers of the factoring and the record run and for the polls' clock.
//
// A thread made by std::thread reserves the default stack, the stack limit of the shell
// (8 MiB, or more); the workers need a few hundred KiB at most. And a signal meant for the
// program may be taken by whichever thread does not block it: a worker would then run the
// ending step while the main thread holds the signals back to write a report whole. So every
// thread made here blocks every signal that the system does not raise for a fault of its own,
// and the main thread alone takes them.
#include <pthread.h>

#include <cstddef>
#include <functional>

// Enough for the deepest worker (a sieve block of 32 KiB and the tables of a factorisation on
// its stack) several times over.
constexpr size_t WorkerStackBytes = size_t{1} << 20;

// The allocator's arenas. glibc gives every thread that allocates an arena of its own, up to
// eight per processor, and reserves 64 MiB of address space for each: 15 workers (and the
// curves' threads beside them) reserved over a GiB and ran out under `ulimit -v 1000000` while
// they used 30 MB. At most MaxAllocatorArenas are shared by all threads instead; each thread
// keeps its own cache of small blocks, so they seldom wait for one another. Call once at the
// start, before any thread; with another C library it does nothing.
constexpr int MaxAllocatorArenas = 4;
void LimitAllocatorArenas();

// A joinable thread, as std::thread: joined before it is destroyed (destroying a joinable one
// ends the program, as std::thread does); an exception leaving `work` ends the program.
class SmallThread {
 public:
  SmallThread() = default;
  // Throws std::system_error when the system gives no thread (threads or memory), as
  // std::thread does.
  explicit SmallThread(std::function<void()> work, size_t stackBytes = WorkerStackBytes);
  SmallThread(SmallThread&& other) noexcept;
  SmallThread& operator=(SmallThread&& other) noexcept;
  SmallThread(const SmallThread&) = delete;
  SmallThread& operator=(const SmallThread&) = delete;
  ~SmallThread();

  bool joinable() const { return started_; }
  void join();
  // The thread runs on by itself and is never joined.
  void detach();

 private:
  pthread_t thread_{};
  bool started_ = false;
};
