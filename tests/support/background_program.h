#pragma once
// The built aliquest binary started in the background, for tests of two runs at once: the
// test types its input when it likes, waits for its transcript to hold a text, and ends it.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/run_program.h"

class BackgroundAliquest {
 public:
  // Starts aliquest with `arguments` in `folder`, ALIQUEST_CONSOLE=stream, `input` typed.
  BackgroundAliquest(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                     std::string_view input = "");
  BackgroundAliquest(const BackgroundAliquest&) = delete;
  BackgroundAliquest& operator=(const BackgroundAliquest&) = delete;
  ~BackgroundAliquest();  // kills it when it still runs

  // True once the transcript holds `text`; false when the program ended or the time ran out.
  bool WaitFor(std::string_view text, int timeoutSeconds = 60);
  void Type(std::string_view bytes);
  void Signal(int number);  // SIGSTOP holds it where it is, SIGCONT lets it go on
  // Closes the input, reads to the end and waits: the whole run (killed after the timeout).
  ProgramRun Finish(int timeoutSeconds = 60);
  const std::string& Transcript() const { return transcript_; }

 private:
  bool ReadSome(int waitMilliseconds);  // false at the end of the output

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int errors_ = -1;
  std::string transcript_;
};
