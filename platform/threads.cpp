/*
 * Runs a std::function on a POSIX thread with a chosen stack size and most signals blocked. The
 * constructor passes the work as a heap pointer to RunWork, which frees it on the new thread. The
 * flag started_ means a thread still has to be joined or detached: moves hand it over, join and
 * detach clear it.
 */
#include "platform/threads.h"

#include <signal.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cerrno>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

namespace {

void* RunWork(void* argument) {
  const std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(argument));
  try {
    (*work)();
  } catch (...) {
    std::terminate();  // as std::thread does
  }
  return nullptr;
}

// Every signal but those the system raises for the thread's own fault, which cannot wait.
sigset_t HeldSignals() {
  sigset_t held;
  sigfillset(&held);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) sigdelset(&held, fault);
  return held;
}

}  // namespace

void LimitAllocatorArenas() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, MaxAllocatorArenas);
#endif
}

SmallThread::SmallThread(std::function<void()> work, size_t stackBytes) {
  auto owned = std::make_unique<std::function<void()>>(std::move(work));
  pthread_attr_t attributes;
  int error = pthread_attr_init(&attributes);
  if (error != 0) throw std::system_error(error, std::generic_category(), "pthread_attr_init");
  // pthread_attr_setstacksize refuses a size below the minimum with EINVAL, so a smaller request
  // is raised to it.
  if (stackBytes < static_cast<size_t>(PTHREAD_STACK_MIN)) stackBytes = PTHREAD_STACK_MIN;
  pthread_attr_setstacksize(&attributes, stackBytes);
  // The new thread starts with the creator's mask: hold the signals for the moment of its start.
  const sigset_t held = HeldSignals();
  sigset_t before;
  pthread_sigmask(SIG_SETMASK, &held, &before);
  error = pthread_create(&thread_, &attributes, RunWork, owned.get());
  // Restored before the error check, so the creator gets its own mask back even when the
  // constructor throws; `owned` then still frees the work.
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  pthread_attr_destroy(&attributes);
  if (error != 0) throw std::system_error(error, std::generic_category(), "pthread_create");
  static_cast<void>(owned.release());  // the thread owns it now
  started_ = true;
}

// The source gives up started_, so its destructor does not end the program.
SmallThread::SmallThread(SmallThread&& other) noexcept
    : thread_(other.thread_), started_(std::exchange(other.started_, false)) {}

SmallThread& SmallThread::operator=(SmallThread&& other) noexcept {
  // Overwriting the handle of a running thread would leave nobody able to join it.
  if (started_) std::terminate();
  thread_ = other.thread_;
  started_ = std::exchange(other.started_, false);
  return *this;
}

SmallThread::~SmallThread() {
  if (started_) std::terminate();
}

void SmallThread::join() {
  if (!started_) throw std::system_error(EINVAL, std::generic_category(), "join");
  pthread_join(thread_, nullptr);
  started_ = false;
}

void SmallThread::detach() {
  if (!started_) throw std::system_error(EINVAL, std::generic_category(), "detach");
  pthread_detach(thread_);
  started_ = false;
}
