// --elf, --from-elf and --plot.
#include "interchange/interchange_commands.h"

#include <unistd.h>

#include <cstdio>

#include "interchange/chain_end.h"
#include "interchange/chain_file.h"
#include "interchange/chain_plot.h"
#include "interchange/elf_listing.h"
#include "interchange/file_bytes.h"
#include "platform/files.h"

namespace {

int Refuse(const std::string& reason) {
  std::fflush(stdout);
  std::fprintf(stderr, "aliquest: %s\n", reason.c_str());
  return ExitBadData;
}

// Far more than the longest chain's file (65536 terms of 155 digits take about 21 MiB).
constexpr size_t LargestChainBytes = size_t{64} << 20;
const char tooLarge[] = "it is larger than 64 MiB";

bool ReadOurChain(const std::string& name, ListedChain& chain, std::string& reason) {
  std::string bytes;
  if (!ReadFileBytes(name, LargestChainBytes, bytes))
    reason = tooLarge;
  else if (ReadChainFile(bytes, chain, reason))
    return true;
  reason = name + " is not a chain file: " + reason;
  return false;
}

// A file another run writes (a record file, a chain file an a command follows) is not
// replaced: that run would go on writing the file taken away, and its work be lost. True when
// it is; else the file is held in `lock` until the new one is in place. A file this user may
// not write no run of theirs writes: it is replaced as before.
bool HeldByAnotherRun(const std::string& name, WriterLock& lock) {
  return PathExists(name) && IsRegularFile(name) && access(name.c_str(), W_OK) == 0 &&
         lock.Take(name) == WriterLock::InUse;
}

}  // namespace

int ElfCommand(const std::string& chainFile) {
  ListedChain chain;
  std::string reason;
  if (!ReadOurChain(chainFile, chain, reason)) return Refuse(reason);
  WriteStandardOutput(ElfText(chain));
  return 0;
}

int FromElfCommand(const std::string& elfFile, bool force, int32_t startCounting) {
  ListedChain chain;
  std::string reason;
  std::string bytes;
  if (!ReadFileBytes(elfFile, LargestChainBytes, bytes))
    return Refuse(elfFile + " cannot be taken: " + tooLarge);
  if (!ReadElfListing(bytes, chain, reason)) {
    return Refuse(elfFile + " cannot be taken: " + reason);
  }
  const std::string name = ChainFileName(chain);
  if (!force && PathExists(name)) {
    return Refuse("chain file " + name + " exists already (--force replaces it)");
  }
  // A FIFO would hang the write until a reader came, a device or a folder would take the
  // chain nowhere: --force replaces files only.
  if (PathExists(name) && !IsRegularFile(name)) {
    return Refuse("chain file " + name + " is not a regular file");
  }
  WriterLock lock;
  if (HeldByAnotherRun(name, lock)) return Refuse(name + " is in use by another run.");
  WriteFileBytes(name, ChainFileText(chain, startCounting, ChainIsClosed(chain)));
  WriteStandardOutput("Chain file " + name + " written with " + std::to_string(chain.size()) +
                      (chain.size() == 1 ? " term.\n" : " terms.\n"));
  return 0;
}

int PlotCommand(const std::string& chainFile, const std::string& outFile, unsigned threads) {
  // The picture replaces what --out names: never the chain it is drawn from.
  if (!outFile.empty() && NamesOneFile(outFile, chainFile))
    return Refuse(outFile + " is the chain file " + chainFile + "; choose another name");
  ListedChain chain;
  std::string reason;
  if (!ReadOurChain(chainFile, chain, reason)) return Refuse(reason);
  const std::string svg = ChainPlotSvg(chain, FindChainEnd(chain, threads));
  if (outFile.empty()) {
    WriteStandardOutput(svg);
  } else {
    WriterLock lock;
    if (HeldByAnotherRun(outFile, lock)) return Refuse(outFile + " is in use by another run.");
    WriteFileBytes(outFile, svg);
  }
  return 0;
}
