#include "console/parameters.h"

#include <sched.h>

#include <thread>

Parameters parameters;

FactorSettings FactoringSettings() {
  FactorSettings settings;
  settings.seedCount = parameters.seedCount;
  settings.initialShift = parameters.initialShift;
  settings.initialValue = parameters.initialValue;
  settings.gcdPeriod = parameters.gcdPeriod;
  settings.shiftBound = parameters.shiftBound;
  return settings;
}

unsigned HardwareThreads() {
  // A job may run on fewer processors than the machine has (taskset, a scheduler's allocation):
  // the default is the processors this process may use.
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int usable = CPU_COUNT(&allowed);
    if (usable > 0) return static_cast<unsigned>(usable);
  }
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : count;
}

RunSettings DefaultRunSettings() {
  RunSettings settings;
  settings.threads = HardwareThreads();
  settings.effortDigits = DefaultEffortDigits;
  settings.resolveBelowDigits = DefaultResolveBelowDigits;
  settings.targets = DefaultTargets;
  return settings;
}

RunSettings runSettings = DefaultRunSettings();
