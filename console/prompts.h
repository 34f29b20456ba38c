#pragma once
// The dialogue pieces the commands share.
#include <cstdint>
#include <string>
#include <string_view>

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
// The factor search's poll: as EscPressed, and keys behind the Esc are dropped too. It looks
// at the keyboard on its first call and every few thousand calls after, so it is cheap enough
// to be called every step of the search; one per search that may be stopped.
class KeyboardPoll {
 public:
  // The count inline, so that the calls between two looks cost the search no call of their own.
  bool operator()() { return calls_++ % PollEvery == 0 && Look(); }

 private:
  static constexpr unsigned PollEvery = 4096;  // within milliseconds of an Esc
  bool Look();
  unsigned calls_ = 0;
};
// The console's plain key read until Y or N (letters upper-cased, other keys ignored without
// a bell); writes the letter, ends the line, returns 'Y' or 'N'.
char ReadYesNoKey();
