#pragma once
// Worker threads that are always joined before their owner's scope ends, also when an
// exception leaves it: a running thread that is destroyed would abort the program. They are
// SmallThreads: a small stack each, and the signals left to the main thread.
#include <atomic>
#include <exception>
#include <utility>
#include <vector>

#include "platform/threads.h"

class JoinedThreads {
 public:
  // `stop` is the workers' flag: set before the join when an exception unwinds the owner.
  explicit JoinedThreads(std::atomic<bool>& stop) : stop_(stop) {}
  JoinedThreads(const JoinedThreads&) = delete;
  JoinedThreads& operator=(const JoinedThreads&) = delete;
  ~JoinedThreads() {
    if (std::uncaught_exceptions() > 0) stop_ = true;
    Join();
  }

  // Starts `work` on a new thread; false when the system gives none (threads or memory).
  template <class Work>
  bool Start(Work&& work) {
    try {
      threads_.emplace_back(std::forward<Work>(work));
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  // Waits for every thread started.
  void Join() {
    for (SmallThread& t : threads_)
      if (t.joinable()) t.join();
  }

 private:
  std::atomic<bool>& stop_;
  std::vector<SmallThread> threads_;
};
