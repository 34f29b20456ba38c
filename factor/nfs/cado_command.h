#pragma once
// CADO-NFS's command line for one job, and the check that a cado-nfs.py works.
#include <cstdint>
#include <string>
#include <vector>

#include "factor/factor_control.h"

// How a job's threads are spread: `clients` sieving clients of `clientThreads` threads each
// (their product at most the job's threads) and `serverThreads` for the filtering, the linear
// algebra and the square root.
struct CadoThreads {
  unsigned clients;
  unsigned clientThreads;
  unsigned serverThreads;
};
// Clients of two threads on an even count, of three on a multiple of three, else of one.
CadoThreads SplitThreads(unsigned threads);

// The arguments of cado-nfs.py for the number `decimal` in `folder` (absolute) on `threads`
// threads, asking for `relationsWanted` relations (0: as it chooses): the number and the
// settings (the user's, then ours) first, then the options, as it requires.
std::vector<std::string> CadoArguments(const NfsSettings& nfs, const std::string& decimal,
                                       const std::string& folder, unsigned threads, uint64_t relationsWanted);

// "" when `program` is a cado-nfs.py that runs (its --help describes the number field sieve);
// else why not. Cost: one start of the program, about half a second.
std::string CheckCadoNfs(const std::string& program);
