#pragma once
// The eight settings of the factoring and the chain listing; defaults at every start. Beside
// them, the run settings the command line gives.
#include <cstdint>
#include <string>
#include <vector>

#include "factor/factor_settings.h"

struct Parameters {
  uint16_t seedCount = FactorSettings{}.seedCount;        // bases of the probable-prime test
  uint16_t initialShift = FactorSettings{}.initialShift;  // c of the factor search's first attempt
  uint16_t initialValue = FactorSettings{}.initialValue;  // start value of every attempt
  uint16_t gcdPeriod = FactorSettings{}.gcdPeriod;        // steps per gcd
  uint16_t chainfileSaved = 100;                          // shown and changed only
  uint16_t saveInterval = 10;                             // shown and changed only
  int32_t startCounting = 1;                              // index of the first term of the a command
  uint16_t shiftBound = FactorSettings{}.shiftBound;      // last shift the factor search tries
};

extern Parameters parameters;

// The factoring's settings as the parameters have them now.
FactorSettings FactoringSettings();

// The record run's reach past rho when --effort is not given: composite cofactors of at most
// this many digits go on to the methods past rho. 25 keeps a run of 2..10^5 on one thread
// within twice its time with rho alone (28 takes 2.5 times, 30 over 5 times) and resolves 250
// more of its records.
constexpr int DefaultEffortDigits = 25;
// The largest --effort: every cofactor below 2^512 has at most 155 digits.
constexpr int MaxEffortDigits = 155;
// The record run's second look when --resolve-below is not given: terms below 10^30 that the
// effort leaves unfactored are factored with every method, so every chain that stays below
// 10^30 is resolved. 30 and not 40: following every open family with every method up to 10^40
// took 2..10^5 on one thread 272 s against 58 s (and 17 s with rho alone), for 165 records more.
// Values from MinResolveBelowDigits to the term limit, or 0 (off).
constexpr int DefaultResolveBelowDigits = 30;
constexpr int MinResolveBelowDigits = 20;
constexpr int MaxResolveBelowDigits = 155;
// The s command's table of targets: 10000 entries unless --targets says otherwise, at most 10^8.
constexpr int32_t DefaultTargets = 10000;
constexpr int32_t MaxTargets = 100000000;
// The largest --threads.
constexpr unsigned MaxThreads = 1024;

// The number field sieve's --nfs-digits: its range and default (measured: where CADO-NFS on
// every thread overtakes our sieve on every thread). CADO-NFS has no parameters below 60
// digits: smaller values count as 60.
constexpr int MaxNfsDigits = 1000;
constexpr int DefaultRunNfsDigits = 95;
constexpr int CadoNfsLowestDigits = 60;

// The settings the command line may change, fixed before the first command runs.
struct RunSettings {
  unsigned threads;  // threads the program uses in all (at least 1)
  int effortDigits;  // the record run's bounded effort, 0 .. MaxEffortDigits
  // Terms below 10^resolveBelowDigits take every method in the record run (0: off; an effort
  // of 0 turns it off too).
  int resolveBelowDigits;
  // Entries of the s command's table of targets (--targets), 10000 .. 10^8.
  int32_t targets;
  // The number field sieve: CADO-NFS's cado-nfs.py ("" none), the smallest cofactor it takes,
  // server only (the clients run elsewhere), the settings handed to it.
  std::string cadoNfs;
  int nfsDigits = DefaultRunNfsDigits;
  bool nfsServer = false;
  std::vector<std::string> nfsSettings;
};

// The processors this process may run on (its affinity), else the processor count, else 1.
unsigned HardwareThreads();
// The settings of a run without options.
RunSettings DefaultRunSettings();

extern RunSettings runSettings;
