#include "console/progress_line.h"

#include <cstring>

#include "platform/console.h"

std::string ProgressText(const char* method, int digits, uint64_t done, uint64_t needed,
                         std::chrono::steady_clock::duration elapsed) {
  // What the methods count: ECM its curves, the sieve its relations.
  const char* unit = std::strcmp(method, "ECM") == 0    ? " curves"
                     : std::strcmp(method, "SIQS") == 0 ? " relations"
                                                        : "";
  std::string text = std::string(method) + " C" + std::to_string(digits);
  if (needed > 0)
    text += ": " + std::to_string(done) + " of " + std::to_string(needed) + unit;
  else if (done > 0)
    text += ": " + std::to_string(done) + unit;
  const long long tenths = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100;
  return text + ", " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

ProgressLine::ProgressLine(Clock::duration delay, Clock::duration period)
    : delay_(delay), period_(period), begun_(Clock::now()) {}

ProgressLine::~ProgressLine() { End(); }

void ProgressLine::Begin() {
  End();
  begun_ = Clock::now();
}

void ProgressLine::Report(const char* method, int digits, uint64_t done, uint64_t needed) {
  const Clock::time_point now = Clock::now();
  if (now - begun_ < delay_) return;
  if (shown_ && now - shownAt_ < period_) return;
  ShowProgress(ProgressText(method, digits, done, needed, now - begun_));
  shownAt_ = now;
  shown_ = true;
}

void ProgressLine::End() {
  if (!shown_) return;
  ClearProgress();
  shown_ = false;
}
