// One job of CADO-NFS: at most two runs, the second changed by what the first's log says
// (more relations after a failure past the sieving, a fresh folder before it).
#include "factor/nfs/nfs_job.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "bignum/decimal.h"
#include "factor/factor_status.h"
#include "factor/nfs/cado_command.h"
#include "factor/nfs/cado_log.h"
#include "factor/nfs/work_folder.h"
#include "factor/probable_prime.h"
#include "platform/guarded_process.h"

namespace {

// A run's log and output are read in slices this long, so that Esc is seen within them.
constexpr int SliceMilliseconds = 50;
// The second run after a failure past the sieving asks for this much more (tenths).
constexpr uint64_t MoreRelationsTenths = 13;

bool IsOne(const BigNumber& n) { return n.length == 2 && n.word[0] == 1; }

// How often a run looks whether its work folder is still there (slices).
constexpr int FolderCheckSlices = 20;

enum class RunEnd { Answered, Failed, Interrupted, FolderGone };

// One run of cado-nfs.py in the folder; `answer` gets its standard output, `log` its log.
RunEnd RunCado(const NfsSettings& nfs, const std::string& decimal, NfsWorkFolder& folder, uint64_t relations,
               const FactorControl& control, CadoLog& log, std::string& answer, std::string& reason) {
  GuardedProcess process;
  const unsigned threads = std::max(control.threads, 1u);
  const std::vector<std::string> arguments =
      CadoArguments(nfs, decimal, folder.jobPath(), threads, relations);
  // Its square root runs as many OpenMP threads as there are processors unless told.
  reason = process.Start(arguments, folder.path(), {folder.LockDescriptor()},
                         {"OMP_NUM_THREADS=" + std::to_string(threads)});
  if (!reason.empty()) return RunEnd::Failed;
  const int digits = static_cast<int>(decimal.size());
  std::string errors;
  for (int slice = 1; process.Read(answer, errors, SliceMilliseconds); ++slice) {
    log.Take(errors);
    errors.clear();
    if (control.poll && control.poll()) {
      process.Stop();
      return RunEnd::Interrupted;
    }
    // A folder removed under it (the chain file's folder deleted) only ends in CADO-NFS's
    // tracebacks: end the job at once.
    if (slice % FolderCheckSlices == 0 && folder.Gone()) {
      process.Stop();
      return RunEnd::FolderGone;
    }
    if (control.progress) {
      const bool sieving = log.stage() == NfsStage::Sieving;
      const std::string end = ShortExpectedEnd(log.expectedEnd());
      FactorProgress report{"NFS", digits, sieving ? log.relationsFound() : 0,
                            sieving ? log.relationsNeeded() : 0};
      report.stage = NfsStageName(log.stage());
      report.expectedEnd = end.empty() ? nullptr : end.c_str();
      control.progress(report);
    }
  }
  log.Take(errors);
  log.Take("\n");
  const int status = process.Finish();
  if (status == 0) return RunEnd::Answered;
  reason = log.FailureReason();
  if (reason.empty()) reason = "cado-nfs.py ended with status " + std::to_string(status);
  return RunEnd::Failed;
}

// Half a second, asking the poll every slice; false when it says stop.
bool WaitAWhile(const FactorControl& control) {
  for (int slice = 0; slice < 10; ++slice) {
    if (control.poll && control.poll()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(SliceMilliseconds));
  }
  return true;
}

// The last line of the answer that holds anything.
std::string LastLine(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  std::string last;
  while (std::getline(lines, line))
    if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
  return last;
}

}  // namespace

bool CheckNfsFactors(const BigNumber& n, const std::string& line, std::vector<BigNumber>& factors,
                     std::string& reason) {
  factors.clear();
  std::istringstream words(line);
  std::string word;
  BigNumber rest = n;
  while (words >> word) {
    BigNumber factor;
    if (word.find_first_not_of("0123456789") != std::string::npos || !DecimalToBig(word, factor) ||
        IsOne(factor) || (factor.length == 2 && factor.word[0] == 0)) {
      reason = "CADO-NFS answered '" + QuotedCadoText(line) + "', not a list of factors";
      return false;
    }
    BigNumber quotient;
    BigNumber remainder;
    DivModBig(rest, factor, quotient, remainder);
    if (remainder.length != 2 || remainder.word[0] != 0) {
      reason = "CADO-NFS gave " + QuotedCadoText(word) + ", which does not divide what is left of the number";
      return false;
    }
    if (!IsProbablePrime(factor)) {
      reason = "CADO-NFS gave " + QuotedCadoText(word) + ", which is not prime";
      return false;
    }
    rest = quotient;
    factors.push_back(factor);
  }
  if (factors.empty() || !IsOne(rest)) {
    reason = "CADO-NFS gave factors whose product is not the number ('" + QuotedCadoText(line) + "')";
    return false;
  }
  return true;
}

std::string ShortExpectedEnd(const std::string& date) {
  std::istringstream words(date);
  std::string weekday, month, day, time, year, more;
  if (!(words >> weekday >> month >> day >> time >> year) || (words >> more) || time.size() != 8 ||
      time[2] != ':' || time[5] != ':')
    return date;
  return month + " " + day + " " + time.substr(0, 5);
}

uint16_t NfsFactor(const BigNumber& n, const FactorControl& control, std::vector<BigNumber>& factors) {
  const NfsSettings& nfs = *control.nfs;
  const std::string decimal = BigToDecimal(n);
  auto tell = [&control](const std::string& line) {
    if (control.notice) control.notice(line);
  };
  if (decimal.size() > static_cast<size_t>(CadoNfsHighestDigits)) {
    tell("CADO-NFS: no parameters for a cofactor of " + std::to_string(decimal.size()) +
         " digits (it takes at most " + std::to_string(CadoNfsHighestDigits) + ").");
    return FactorFailed;
  }
  NfsWorkFolder folder;
  std::string reason;
  NfsWorkFolder::Opened opened = folder.Open(nfs.folder, decimal, reason);
  // The holder may remove the folder (its factors are in) between our open and our lock: that
  // fails once, and the next try makes the folder anew.
  for (bool retried = false; nfs.waitForHeldJob && opened != NfsWorkFolder::Opened::Ready;) {
    if (opened == NfsWorkFolder::Opened::Failed) {
      if (retried) break;
      retried = true;
    } else if (!WaitAWhile(control)) {
      return FactorInterrupted;
    }
    opened = folder.Open(nfs.folder, decimal, reason);
  }
  if (opened != NfsWorkFolder::Opened::Ready) {
    tell("CADO-NFS: " + reason + ".");
    return FactorFailed;
  }
  uint64_t relations = folder.relationsWanted();
  for (int run = 0; run < 2; ++run) {
    folder.Record(relations, folder.attempts() + 1);
    CadoLog log;
    std::string answer;
    const RunEnd end = RunCado(nfs, decimal, folder, relations, control, log, answer, reason);
    if (end == RunEnd::Interrupted) return FactorInterrupted;
    if (end == RunEnd::Answered) {
      if (CheckNfsFactors(n, LastLine(answer), factors, reason)) {
        folder.Remove();
        return FactorComplete;
      }
    }
    if (end == RunEnd::FolderGone || folder.Gone()) {
      folder.Abandon();
      tell("CADO-NFS: the work folder " + folder.path() + " was removed or moved while the job ran.");
      return FactorFailed;
    }
    // What failed decides the next run: past the sieving (the filtering, the linear algebra's
    // matrix, the square root) more relations give another matrix, in the same folder; before
    // it, a fresh folder.
    if (log.sievingDone() || log.stage() >= NfsStage::Filtering) {
      const uint64_t had = std::max({log.relationsNeeded(), log.relationsFound(), relations});
      relations = had * MoreRelationsTenths / 10 + 1;
    } else {
      folder.Empty();
      relations = 0;
    }
  }
  folder.Record(relations, folder.attempts());  // the next run starts where this one would go on
  tell("CADO-NFS: " + reason);
  return FactorFailed;
}
