#pragma once
// The progress line of a long factorisation: its stage, shown outside the 80 x 25 screen
// once the factorisation has run about a second, then a few times a second.
#include <chrono>
#include <cstdint>
#include <string>

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // Quiet for `delay` after each Begin, then a new text at most every `period`.
  explicit ProgressLine(Clock::duration delay = std::chrono::seconds(1),
                        Clock::duration period = std::chrono::milliseconds(250));
  ~ProgressLine();  // takes away what it showed
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // A factorisation starts: the elapsed time counts from here.
  void Begin();
  // One stage report (the method, the cofactor's digits, curves or relations done and needed,
  // 0 needed when not known; the method's stage and its expected end when it names them):
  // shown when the delay and the period have passed. Cheap when it is not shown: one clock
  // read.
  void Report(const char* method, int digits, uint64_t done, uint64_t needed, const char* stage = nullptr,
              const char* expectedEnd = nullptr);
  // The factorisation ended: the line goes away, the terminal's title comes back.
  void End();

 private:
  Clock::duration delay_;
  Clock::duration period_;
  Clock::time_point begun_;
  Clock::time_point shownAt_;
  bool shown_ = false;
};

// "ECM C62: 120 of 300 curves, 12.5 s", "NFS C100: sieving, 208 of 49264 relations, 35.2 s,
// ends Dec 25 12:15": the text of one report after `elapsed` (from an hour on "1 h 02 min").
std::string ProgressText(const char* method, int digits, uint64_t done, uint64_t needed,
                         std::chrono::steady_clock::duration elapsed, const char* stage = nullptr,
                         const char* expectedEnd = nullptr);
