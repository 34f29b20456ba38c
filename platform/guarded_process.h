#pragma once
// A separate program run under a guardian (platform/guardian.h): in a process group of its own,
// its standard output and error read here, and ended with every process it started when we
// ask, when a signal ends us, or when we die, even by SIGKILL.
#include <sys/types.h>

#include <string>
#include <vector>

class GuardedProcess {
 public:
  GuardedProcess() = default;
  ~GuardedProcess();  // Stop()
  GuardedProcess(const GuardedProcess&) = delete;
  GuardedProcess& operator=(const GuardedProcess&) = delete;

  // Starts the program argv[0] (a path) with the arguments argv and our environment with the
  // NAME=VALUE entries of `environment` set, in `folder` ("": ours); the guardian also holds
  // the descriptors `keep` (a lock) until the job's last process is gone. Installs the signal handlers, so
  // that a signal ending us ends the job first. Returns "" when it runs, else why it could not start. At most
  // one job at a time per object.
  std::string Start(const std::vector<std::string>& argv, const std::string& folder = "",
                    const std::vector<int>& keep = {}, const std::vector<std::string>& environment = {});
  // Waits at most `milliseconds` for output and appends what came to `output` and `errors`.
  // False once the program has closed both (it ended, or was ended).
  bool Read(std::string& output, std::string& errors, int milliseconds);
  // After Read gave false: waits until every process of the job is gone and returns the
  // program's exit status (128 + the signal's number when a signal ended it).
  int Finish();
  // Ends the job: SIGTERM to each of its processes, SIGKILL after the grace to those left;
  // returns when all are gone (the grace plus about 0.1 s). Nothing when none runs.
  void Stop();
  bool Running() const { return guardian_ > 0; }

  // Between SIGTERM and SIGKILL.
  static constexpr int GraceMilliseconds = 300;

 private:
  void Release();  // the descriptors and the signal end's slot

  pid_t guardian_ = -1;
  int output_ = -1;
  int errors_ = -1;
  int slot_ = -1;
  int controlWithoutSlot_ = -1;  // our end of the control pipe when no slot was free
};

// For the signal end (async-signal-safe): ends every job that runs and waits until each is gone.
void EndGuardedProcessesAtSignal();
