// The shared dialogue pieces: yes/no questions, file names, the Esc polls.
#include "console/prompts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "console/console_primitives.h"
#include "platform/console.h"
#include "platform/key_codes.h"

bool writingToFile = false;

bool AskYesNo(std::string_view question) {
  std::string text(question);
  text += "? ";
  if (text.size() > 255) text.resize(255);
  ScreenWrite(text);
  // The empty second set refuses every extended key. ReadKeyFromSet does not echo, so the letter
  // is written here.
  char key = static_cast<char>(std::toupper(ReadKeyFromSet("yYnN", "")));
  ScreenWriteLine(std::string(1, key));
  return key == 'Y';
}

std::string AskFileName(std::string_view prompt, uint8_t mode, NameRefusal refusal) {
  for (;;) {
    ScreenWrite(prompt);
    std::string name = ConsoleReadLine(255);
    if (name.empty()) return name;
    if (refusal != nullptr) {
      const std::string line = refusal(name);
      if (!line.empty()) {
        ScreenWriteLine(line);
        continue;
      }
    }
    bool exists = FileExists(name);
    // The question is asked only for an existing file in this mode; a no leads back to the name
    // prompt.
    if (mode == ConfirmOverwrite && exists && !AskYesNo("File exists, overwrite")) continue;
    if (mode == MustExist && !exists) {
      ScreenWriteLine("File does not exist.");
      continue;
    }
    return name;
  }
}

bool FileExists(std::string_view name) {
  // c_str() would end at an embedded NUL, and the test would then be made on a shorter name than
  // the one given.
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  std::string path(name);
  // Non-blocking: opening a pipe that has no writer would wait for one.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool isFolder = fstat(fd, &info) != 0 || S_ISDIR(info.st_mode);
  ::close(fd);
  return !isFolder;
}

bool EscPressed() {
  // Keys before the Esc are lost, while those behind it stay queued for the next reader.
  while (std::optional<KeyEvent> key = ConsolePollKey())
    if (key->character == KeyEsc) return true;
  return false;
}

// The first call looks: the count is not yet the one seen.
KeyboardPoll::KeyboardPoll() : seen_(PollTickCount() - 1), ticking_(StartPollTick()) {}

bool KeyboardPoll::Look() {
  if (ticking_) {
    // Taken before the keyboard is read, so a tick that arrives during the read leads to another
    // look. Without the timer seen_ is left alone, and the clock below spaces the looks.
    seen_ = PollTickCount();
  } else {
    const auto now = std::chrono::steady_clock::now();
    // A lookedAt_ of zero marks that no look has been made yet, so the first one is not held back.
    if (lookedAt_ != std::chrono::steady_clock::time_point{} && now - lookedAt_ < PollTickPeriod)
      return false;
    lookedAt_ = now;
  }
  if (!EscPressed()) return false;
  // EscPressed stops at the first Esc; emptying the queue keeps later keys from answering the next
  // prompt.
  while (ConsolePollKey()) {
  }
  return true;
}

// Uses neither the key sets nor the screen writers of AskYesNo, and the caller has to show the
// question first.
char ReadYesNoKey() {
  for (;;) {
    char key = static_cast<char>(std::toupper(ConsoleReadKey()));
    if (key == 'Y' || key == 'N') {
      ConsoleWrite(std::string(1, key));
      ConsoleWriteLineEnd();
      return key;
    }
  }
}
