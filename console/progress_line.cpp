/*
 * Words the progress of a long factorisation and decides when a new text is due. Report measures
 * the time since Begin and hands the text to ShowProgress once the delay and the period allow it.
 * The flag shown_ links the calls: a displayed report sets it, and End clears the display only
 * when it is set. Begin and the destructor both go through End, so no text outlives its
 * factorisation.
 */
#include "console/progress_line.h"

#include <cstring>

#include "platform/console.h"

std::string ProgressText(const char* method, int digits, uint64_t done, uint64_t needed,
                         std::chrono::steady_clock::duration elapsed, const char* stage,
                         const char* expectedEnd) {
  // What the methods count: ECM its curves, the sieves their relations.
  const char* unit = std::strcmp(method, "ECM") == 0                                       ? " curves"
                     : std::strcmp(method, "SIQS") == 0 || std::strcmp(method, "NFS") == 0 ? " relations"
                                                                                           : "";
  std::string text = std::string(method) + " C" + std::to_string(digits);
  // The first part present takes the colon and later ones a comma; with neither stage nor counts,
  // the time follows the digits directly.
  const char* between = ": ";
  if (stage != nullptr) {
    text += between + std::string(stage);
    between = ", ";
  }
  if (needed > 0)
    text += between + std::to_string(done) + " of " + std::to_string(needed) + unit;
  else if (done > 0)
    text += between + std::to_string(done) + unit;
  // Cut, not rounded: 12590 ms gives 125 tenths, shown as 12.5 s. From 36000 tenths, one hour,
  // minutes are used: 37200 tenths are 62 minutes, "1 h 02 min".
  const long long tenths = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100;
  if (tenths < 36000) {
    text += ", " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
  } else {
    const long long minutes = tenths / 600;
    const std::string rest = std::to_string(minutes % 60);
    text += ", " + std::to_string(minutes / 60) + " h " + (rest.size() < 2 ? "0" : "") + rest + " min";
  }
  if (expectedEnd != nullptr) text += ", ends " + std::string(expectedEnd);
  return text;
}

ProgressLine::ProgressLine(Clock::duration delay, Clock::duration period)
    : delay_(delay), period_(period), begun_(Clock::now()) {}

ProgressLine::~ProgressLine() { End(); }

void ProgressLine::Begin() {
  End();
  begun_ = Clock::now();
}

void ProgressLine::Report(const char* method, int digits, uint64_t done, uint64_t needed, const char* stage,
                          const char* expectedEnd) {
  const Clock::time_point now = Clock::now();
  if (now - begun_ < delay_) return;
  // shownAt_ counts only once something was shown, so the first report after the delay skips the
  // period test.
  if (shown_ && now - shownAt_ < period_) return;
  ShowProgress(ProgressText(method, digits, done, needed, now - begun_, stage, expectedEnd));
  shownAt_ = now;
  shown_ = true;
}

void ProgressLine::End() {
  if (!shown_) return;
  ClearProgress();
  shown_ = false;
}
