#include "factor/nfs/cado_command.h"

#include <chrono>

#include "platform/guarded_process.h"
#include "platform/program_path.h"

CadoThreads SplitThreads(unsigned threads) {
  if (threads < 1) threads = 1;
  const unsigned per = threads % 2 == 0 ? 2 : threads % 3 == 0 ? 3 : 1;
  return {threads / per, per, threads};
}

std::vector<std::string> CadoArguments(const NfsSettings& nfs, const std::string& decimal,
                                       const std::string& folder, unsigned threads,
                                       uint64_t relationsWanted) {
  std::vector<std::string> arguments{nfs.program, decimal};
  // The user's settings first: ours win, so the job stays in its folder and a retry changes
  // what it means to.
  for (const std::string& setting : nfs.settings) arguments.push_back(setting);
  arguments.push_back("tasks.workdir=" + folder);
  if (relationsWanted > 0) arguments.push_back("tasks.sieve.rels_wanted=" + std::to_string(relationsWanted));
  const CadoThreads split = SplitThreads(threads);
  arguments.insert(arguments.end(), {"--no-colors", "--server-threads", std::to_string(split.serverThreads)});
  if (nfs.serverOnly) {
    arguments.push_back("--server");
  } else {
    arguments.insert(arguments.end(), {"--slaves", std::to_string(split.clients), "--client-threads",
                                       std::to_string(split.clientThreads)});
  }
  return arguments;
}

std::string CheckCadoNfs(const std::string& program) {
  if (!IsExecutableFile(program)) return program + " is not an executable file";
  GuardedProcess process;
  std::string failure = process.Start({program, "--help"});
  if (!failure.empty()) return failure;
  std::string output;
  std::string errors;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (process.Read(output, errors, 100)) {
    if (std::chrono::steady_clock::now() > deadline) {
      process.Stop();
      return program + " --help did not end within 30 s";
    }
  }
  const int status = process.Finish();
  if (status != 0 || output.find("Number Field Sieve") == std::string::npos)
    return program + " is not a working CADO-NFS (its --help ended with status " + std::to_string(status) +
           (output.find("Number Field Sieve") == std::string::npos ? ", without its usage" : "") + ")";
  return "";
}
