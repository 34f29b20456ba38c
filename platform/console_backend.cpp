#include "platform/console_backend.h"

#include <atomic>

namespace {

std::unique_ptr<ConsoleBackend> installed;
// A plain pointer too, so that a signal handler can reach the back end without touching
// the owner.
std::atomic<ConsoleBackend*> active{nullptr};
unsigned installs = 0;

}  // namespace

ConsoleBackend* ActiveBackend() { return active.load(std::memory_order_relaxed); }

void InstallBackend(std::unique_ptr<ConsoleBackend> backend) {
  active.store(backend.get());
  installed = std::move(backend);
  ++installs;
}

unsigned BackendInstallCount() { return installs; }
