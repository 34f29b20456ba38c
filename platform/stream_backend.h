#pragma once
// The stream back end: keys are the bytes of an input, the screen becomes a transcript.
// Transcript rules: a row is written when the cursor leaves it downwards or it scrolls away,
// as the cells written since it was last blanked, ended by "\n"; a row the text ran past
// column 79 is joined to the next; before a wait for input and at the exit the current row
// is written so far without a line end; changed characters are written again after "\r".
#include <csignal>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console_backend.h"

class StreamBackend final : public ConsoleBackend {
 public:
  // Keys from the descriptor `inputFd`, transcript to `outputFd`.
  StreamBackend(int inputFd, int outputFd);
  // In memory (the scripted console): keys from TypeAhead, transcript kept for Transcript().
  StreamBackend();

  void TypeAhead(std::string_view bytes);
  // The transcript so far, the current row written as before a wait.
  std::string Transcript();
  // Something stands on the transcript's last line without its line end.
  bool LineOpen() const { return lineOpen_ || prefixLength_ > 0; }

  void CellWritten(int row, int column) override;
  void CursorMoved() override;
  void ScrolledUp(int lines) override;
  void TextWrapped(int row) override;
  void Bell() override;
  void Flush(bool waiting) override;
  std::optional<KeyEvent> WaitKey() override;
  std::optional<KeyEvent> PollKey() override;
  void Stop() override;
  void StopFromSignal() override;

 private:
  // Input.
  std::optional<unsigned char> PeekByte(bool wait);
  void TakeByte();
  bool FillInput(bool wait);
  // Transcript.
  void SyncRow(int row);
  void CloseRow(int row);
  void SyncCursorRow();
  void Append(const char* bytes, size_t size);
  void FlushOutput();
  void MaybeFlushOutput();

  bool memory_;
  int inputFd_ = -1;
  int outputFd_ = -1;

  std::string input_;
  size_t inputPosition_ = 0;
  bool inputEnded_ = false;
  bool skipLineFeed_ = false;  // the LF of a CR LF pair

  std::string memoryTranscript_;
  char output_[8192];
  size_t outputLength_ = 0;
  long long lastOutputMs_ = 0;

  // Per screen row: cells written since last blanked, joined to the next row, already
  // written out (and not changed since), ever written out since blanked.
  int rowLength_[ScreenRows] = {};
  bool continued_[ScreenRows] = {};
  bool closed_[ScreenRows] = {};
  bool everClosed_[ScreenRows] = {};

  // The open line of the transcript: its screen row, what of that row is written, and the
  // joined rows before it on the same line.
  int lineRow_ = -1;
  bool lineOpen_ = false;
  char shown_[ScreenColumns];
  int shownLength_ = 0;
  char prefix_[4096];
  size_t prefixLength_ = 0;

  int cursorRow_ = 0;
  int lastCellRow_ = -1;
  int lastCellColumn_ = -1;
  volatile std::sig_atomic_t busy_ = 0;
};
