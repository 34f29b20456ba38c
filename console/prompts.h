#pragma once
// The dialogue pieces the commands share.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/poll_tick.h"

constexpr uint8_t ConfirmOverwrite = 0;
constexpr uint8_t MustExist = 1;

// True when the answer to the report/chain-file question "Write to file" was yes.
extern bool writingToFile;

// Shows question + "? ", takes y/Y/n/N (others ring the bell), shows Y or N and ends the line.
bool AskYesNo(std::string_view question);
// The line that refuses a typed file name, or empty text when the name may be used.
using NameRefusal = std::string (*)(const std::string& name);
// Prompts for a file name and tests it by `mode`; empty text for an empty answer. A name that
// `refusal` refuses is answered by its line, before any other test, and the prompt comes again.
std::string AskFileName(std::string_view prompt, uint8_t mode, NameRefusal refusal = nullptr);
// True when the name opens for reading and is not a folder.
bool FileExists(std::string_view name);
// Drains waiting keys up to the first Esc; true when an Esc was among them.
bool EscPressed();
// The poll of long work (the factor search, P-1, the curves, the sieve), for
// FactorControl::poll: as EscPressed, and keys behind the Esc are dropped too. It looks at the
// keyboard on its first call and then whenever PollTickPeriod (50 ms) has passed since it last
// looked: the calls in between cost one relaxed load each, so it may be called at every step
// of the search. A loop that calls it at least every 0.25 s sees an Esc within 0.3 s. One per
// search that may be stopped, called from one thread.
class KeyboardPoll {
 public:
  KeyboardPoll();
  // Inline, so that the calls between two looks cost the search no call of their own.
  bool operator()() { return PollTickCount() != seen_ && Look(); }

 private:
  bool Look();
  unsigned seen_;  // the tick of the last look
  // Without the timer thread (the system gave none) every call asks the clock instead.
  bool ticking_;
  std::chrono::steady_clock::time_point lookedAt_{};
};
// The console's plain key read until Y or N (letters upper-cased, other keys ignored without
// a bell); writes the letter, ends the line, returns 'Y' or 'N'.
char ReadYesNoKey();
