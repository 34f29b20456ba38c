#pragma once
// What a factorisation may use and how it is stopped: the keyboard poll, the threads of the
// methods past rho, how far past rho it may go, and where it reports its stage.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "factor/factor_settings.h"

// effortDigits of the a command and of --factor: every composite cofactor goes past rho (a term
// below 2^4096 has at most 1234 digits).
constexpr int FullEffort = 1300;

// One report of a long factorisation's stage, for a progress line.
struct FactorProgress {
  const char* method;                 // "P-1", "ECM", "SIQS", "NFS"
  int digits;                         // decimal digits of the cofactor being split
  uint64_t done;                      // curves done, or relations found
  uint64_t needed;                    // curves planned, or relations needed (0: not known)
  const char* stage = nullptr;        // the method's stage ("sieving"); nullptr: none named
  const char* expectedEnd = nullptr;  // when the stage ends, as the method says; nullptr: not known
};

// The number field sieve: CADO-NFS, a separate program that a user installs.
struct NfsSettings {
  std::string program;                // its cado-nfs.py; empty: none, nothing goes to it
  int digits = 0;                     // the smallest cofactor it takes (0: none)
  std::string folder;                 // where the jobs' work folders are made
  bool serverOnly = false;            // no clients of its own: they are started elsewhere
  std::vector<std::string> settings;  // KEY=VALUE settings handed to it
  // A job another run holds is waited for (and then run here) instead of given up: an
  // unattended run's records must not depend on which run met the number first.
  bool waitForHeldJob = false;
};

// The work before the quadratic sieve for cofactors of `digits` digits or more (up to the next
// row): P-1's first bound (the second is 50 times it) and the curves of each ECM schedule level
// (15, 20, .. 40-digit factors).
constexpr int PretestLevels = 6;
struct PretestRow {
  int digits;
  uint64_t pMinus1Bound;
  uint32_t curves[PretestLevels];
};

struct SmallPlan;

struct FactorControl {
  // True when the user asked to stop (Esc). Called only from the thread that called the
  // factorisation; empty: never stopped.
  std::function<bool()> poll;
  // Threads the methods past rho may use, the calling thread included (at least 1). Results
  // never depend on it.
  unsigned threads = 1;
  // Composite cofactors of at most this many decimal digits are tried past rho; 0: rho only.
  int effortDigits = FullEffort;
  // Numbers below 10^everyMethodBelowDigits (0: none) are factored with every method whatever
  // effortDigits says, their composite cofactors going past rho at once (rho's bounded attempts
  // mostly give up on them, slower than the methods past rho split them). The factors are the
  // same; their order in the tables is not rho's.
  int everyMethodBelowDigits = 0;
  // The probable-prime test's bases and the factor search's settings.
  FactorSettings settings;
  // The work before the quadratic sieve, rows ascending by digits; empty: the program's own
  // table, measured on the cofactors chains meet (benchmarks try others).
  std::vector<PretestRow> pretests;
  // The plans of the composite cofactors below 10^45 (factor/small_split.h), rows ascending by
  // digits; null or empty: the program's own (benchmarks try others).
  const std::vector<SmallPlan>* smallPlans = nullptr;
  // Stage reports of the methods past rho, from the calling thread; empty: none.
  std::function<void(const FactorProgress&)> progress;
  // The number field sieve; nullptr or no program: none.
  const NfsSettings* nfs = nullptr;
  // One line for the user on why a method gave up (CADO-NFS's reason), from the calling
  // thread; empty: not told.
  std::function<void(const std::string&)> notice;
};
