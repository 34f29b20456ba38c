#pragma once
// Running the built aliquest binary as a user does, with scripted input on standard input.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct ProgramRun {
  std::string transcript;  // everything written to standard output
  int exitCode;            // exit status, or 128 + signal
  std::string errors;      // everything written to standard error
};

// Runs aliquest with `arguments` in `folder`, input bytes on stdin (then end of input),
// ALIQUEST_CONSOLE=stream. Kills it after `timeoutSeconds`.
ProgramRun RunAliquest(const std::vector<std::string>& arguments, std::string_view input,
                       const std::filesystem::path& folder, int timeoutSeconds = 60);

// As RunAliquest, but standard input stays open until the transcript holds `trigger`; then
// `signalNumber` is sent (the input is closed after it). For tests of a run that is killed.
ProgramRun RunAliquestUntil(const std::vector<std::string>& arguments, std::string_view input,
                            const std::filesystem::path& folder, std::string_view trigger, int signalNumber,
                            int timeoutSeconds = 60);

// As RunAliquestUntil, but `signalNumber` is sent once the file `fileName` in `folder` holds
// `fileText` (looked at every few milliseconds): for a signal during work the transcript does
// not show yet, such as the factoring of a term whose head is in the chain file.
ProgramRun RunAliquestUntilFileHolds(const std::vector<std::string>& arguments, std::string_view input,
                                     const std::filesystem::path& folder, const std::string& fileName,
                                     std::string_view fileText, int signalNumber, int timeoutSeconds = 60);

// As RunAliquest with a file-size limit of `limitBytes` (ulimit -f) on the program: a write
// past it fails (or, where SIGXFSZ is not ignored, kills the program).
ProgramRun RunAliquestWithFileLimit(const std::vector<std::string>& arguments, std::string_view input,
                                    const std::filesystem::path& folder, long limitBytes,
                                    int timeoutSeconds = 60);

// As RunAliquest, but standard output goes to the file `outputPath` (/dev/full: every write
// fails), so the transcript stays empty; standard error still comes back.
ProgramRun RunAliquestWritingTo(const std::vector<std::string>& arguments, std::string_view input,
                                const std::filesystem::path& folder, const std::filesystem::path& outputPath,
                                int timeoutSeconds = 60);

// As RunAliquest, but killed with SIGKILL once `after` has passed (exit code 137), unless it
// ended before: for runs cut off at arbitrary moments.
ProgramRun RunAliquestKilledAfter(const std::vector<std::string>& arguments, std::string_view input,
                                  const std::filesystem::path& folder, std::chrono::milliseconds after);

// In a forked child: replaces the process by the built aliquest with `arguments` (exit 127
// where that fails).
[[noreturn]] void ExecAliquest(const std::vector<std::string>& arguments);

// A fresh empty folder, removed with its contents at the end of the test.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }
  std::string Read(const std::string& name) const;  // whole file, bytes
  void Write(const std::string& name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};
