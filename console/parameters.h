#pragma once
// The eight settings of the factoring and the chain listing; defaults at every start.
#include <cstdint>

struct Parameters {
  uint16_t seedCount = 20;       // bases of the probable-prime test
  uint16_t initialShift = 1;     // c of the factor search's first attempt
  uint16_t initialValue = 3;     // start value of every attempt
  uint16_t gcdPeriod = 5;        // steps per gcd
  uint16_t chainfileSaved = 100; // shown and changed only
  uint16_t saveInterval = 10;    // shown and changed only
  int32_t startCounting = 1;     // index of the first term of the a command
  uint16_t shiftBound = 5;       // last shift the factor search tries
};

extern Parameters parameters;

// The settings given on the command line, program-wide like the parameters.
struct ProgramSettings {
  unsigned threads = 1;  // workers of the record-building run, each factoring on one thread
};

extern ProgramSettings programSettings;
