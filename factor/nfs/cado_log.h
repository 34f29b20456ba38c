#pragma once
// What CADO-NFS's log (its standard error, "LEVEL:TASK: MESSAGE" a line) says of its job: the
// stage, the relations found and needed, the expected end it gives, how many relations it
// wanted, and why it failed.
#include <cstdint>
#include <string>
#include <string_view>

// CADO-NFS's text as a notice quotes it: the first QuotedTextLimit bytes (cut at a character's
// start), then "... (N more characters cut)", so that a broken program answering with pages
// costs the screen a line or two.
constexpr size_t QuotedTextLimit = 200;
std::string QuotedCadoText(std::string_view text);

enum class NfsStage { Starting, PolynomialSelection, Sieving, Filtering, LinearAlgebra, SquareRoot };

// The stage as the progress line names it: "polynomial selection", "sieving", ...
const char* NfsStageName(NfsStage stage);

class CadoLog {
 public:
  // Takes the next piece of the log (any split into pieces gives the same result).
  void Take(std::string_view text);
  // Takes one whole line, without its line end.
  void TakeLine(std::string_view line);

  NfsStage stage() const { return stage_; }
  uint64_t relationsFound() const { return found_; }
  uint64_t relationsNeeded() const { return needed_; }  // 0: not known yet
  // The expected end of the current stage as CADO-NFS gives it ("Fri Dec 25 12:15:37 2026");
  // empty when it gives none.
  const std::string& expectedEnd() const { return expectedEnd_; }
  // True once the sieving reached the relations it wanted (the filtering had its relations).
  bool sievingDone() const { return sievingDone_; }
  // Why the job failed, one line: a failed program's own message when the log holds one, else
  // CADO-NFS's first error, else the last line it wrote; empty when nothing says.
  std::string FailureReason() const;

 private:
  void TakeError(std::string_view task, std::string_view message);

  std::string partial_;  // a line not yet ended
  NfsStage stage_ = NfsStage::Starting;
  uint64_t found_ = 0;
  uint64_t needed_ = 0;
  std::string expectedEnd_;
  bool sievingDone_ = false;
  std::string firstError_;    // "Linear Algebra: Program run on server failed with exit code 1"
  std::string programError_;  // "Linear Algebra: " and the failed program's first line of its own
  bool inProgramOutput_ = false;
  std::string lastLine_;
};
