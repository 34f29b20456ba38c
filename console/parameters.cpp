#include "console/parameters.h"

#include <thread>

Parameters parameters;

unsigned HardwareThreads() {
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : count;
}

RunSettings DefaultRunSettings() { return {HardwareThreads(), DefaultEffortDigits}; }

RunSettings runSettings = DefaultRunSettings();
