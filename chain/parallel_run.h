#pragma once
// The record-building run on several workers: each worker follows start numbers' chains, each
// factoring on one thread; the calling thread keeps the screen, the keyboard and the record
// file, and writes every chain's records and run line in start-number order, so the file is
// the one a single worker writes.
#include <cstdint>
#include <string>

#include "factor/factor_control.h"

// The run's progress, shown in the progress place (outside the 80 x 25 screen) a few times a
// second once the run has gone on for a second.
struct RunProgress {
  int64_t done;          // start numbers dealt with since the run began
  double rate;           // of them per second
  int64_t slowestStart;  // the lowest start number a worker is following (0: none)
};
// "Record run: 12345 numbers done, 850 a second, slowest worker at 276".
std::string RunProgressText(const RunProgress& progress);

enum class ParallelRunEnd { EndOfFile, Stopped };

// Runs the start numbers first..upperBound of the open record file (header read, console at
// a fresh line) on `workers` (>= 2) workers, each factoring with `control` but with a poll of
// its own. Esc asks "Continue ? "; after N it returns Stopped with `stoppedAt` the lowest start
// number whose records are not written, and nothing else is written. Cost: the chains' terms,
// each factored once; memory: a bit per record of the file, the known tails, and the terms of
// the chains not yet written.
ParallelRunEnd RunRecordsInParallel(int64_t first, unsigned workers, const FactorControl& control,
                                    int64_t& stoppedAt);
