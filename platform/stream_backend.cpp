/*
 * Turns a byte input into key events and the cells of the virtual screen into a running text
 * transcript. The screen hooks only mark what changed; SyncRow and CloseRow later copy row text
 * into output_, which FlushOutput passes to the descriptor or to the in-memory string. The per-row
 * arrays and the state of the one open transcript line decide whether text is appended, rewritten
 * after a carriage return or put on a new line. Hooks that change this state hold busy_, which
 * StopFromSignal reads.
 */
#include "platform/stream_backend.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/key_codes.h"
#include "platform/keys.h"
#include "platform/virtual_screen.h"

namespace {

constexpr long long OutputPeriodMs = 50;

long long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Marks the back end busy for the signal path while its state changes.
struct Busy {
  // Scopes must not nest: the inner one's end would clear the flag while the outer one is still at
  // work.
  explicit Busy(volatile std::sig_atomic_t& flag) : flag_(flag) { flag_ = 1; }
  ~Busy() { flag_ = 0; }
  volatile std::sig_atomic_t& flag_;
};

void WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the reader is gone: nothing more can be shown
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

StreamBackend::StreamBackend(int inputFd, int outputFd)
    : memory_(false), inputFd_(inputFd), outputFd_(outputFd) {
  lastOutputMs_ = NowMs();
  cursorRow_ = screen.cursorRow;
}

StreamBackend::StreamBackend() : memory_(true) {
  // With no descriptor to read, the end of the typed-ahead bytes is the end of input, so WaitKey
  // then returns nothing instead of blocking.
  inputEnded_ = true;
  cursorRow_ = screen.cursorRow;
}

void StreamBackend::TypeAhead(std::string_view bytes) {
  input_.erase(0, inputPosition_);
  inputPosition_ = 0;
  input_.append(bytes);
}

std::string StreamBackend::Transcript() {
  {
    Busy busy(busy_);
    SyncCursorRow();
    FlushOutput();
  }
  return memoryTranscript_;
}

// --- input

bool StreamBackend::FillInput(bool wait) {
  if (memory_ || inputEnded_) return false;
  if (!wait) {
    pollfd ready{inputFd_, POLLIN, 0};
    int n;
    do n = ::poll(&ready, 1, 0);
    while (n < 0 && errno == EINTR);
    // Nothing ready is not the end of input: inputEnded_ stays false and a later call tries again.
    if (n <= 0) return false;
  }
  char buffer[4096];
  ssize_t n;
  do n = ::read(inputFd_, buffer, sizeof buffer);
  while (n < 0 && errno == EINTR);
  // End of file and a read error both end the input for good.
  if (n <= 0) {
    inputEnded_ = true;
    return false;
  }
  input_.erase(0, inputPosition_);
  inputPosition_ = 0;
  input_.append(buffer, static_cast<size_t>(n));
  return true;
}

std::optional<unsigned char> StreamBackend::PeekByte(bool wait) {
  for (;;) {
    if (inputPosition_ >= input_.size() && !FillInput(wait)) return std::nullopt;
    unsigned char byte = static_cast<unsigned char>(input_[inputPosition_]);
    // The LF after a CR is dropped only when the next byte is looked at, so Enter is delivered
    // without waiting for a byte that may never come. "\r\nA" gives Enter, then A; "\n\n" gives
    // Enter twice.
    if (skipLineFeed_) {
      skipLineFeed_ = false;
      if (byte == '\n') {
        ++inputPosition_;
        continue;
      }
    }
    return byte;
  }
}

// Call only after PeekByte has returned a byte: the position is not checked here.
void StreamBackend::TakeByte() {
  unsigned char byte = static_cast<unsigned char>(input_[inputPosition_++]);
  skipLineFeed_ = byte == '\r';
}

namespace {

KeyEvent StreamKey(unsigned char byte) {
  if (byte == '\r' || byte == '\n') return {KeyEnter, ScanEnter};
  return KeyFromByte(byte);
}

}  // namespace

std::optional<KeyEvent> StreamBackend::WaitKey() {
  std::optional<unsigned char> byte = PeekByte(true);
  if (!byte) return std::nullopt;
  TakeByte();
  return StreamKey(*byte);
}

std::optional<KeyEvent> StreamBackend::PollKey() {
  MaybeFlushOutput();  // long work polls: lines already taken reach the reader
  // Everything is typed ahead: only an Esc that comes next is taken by a poll.
  std::optional<unsigned char> byte = PeekByte(false);
  if (!byte || *byte != 27) return std::nullopt;
  TakeByte();
  return StreamKey(*byte);
}

// --- transcript

void StreamBackend::Append(const char* bytes, size_t size) {
  // Flushing first keeps the order when a piece larger than the buffer bypasses it below.
  if (outputLength_ + size > sizeof output_) FlushOutput();
  if (size > sizeof output_) {
    if (memory_)
      memoryTranscript_.append(bytes, size);
    else
      WriteAll(outputFd_, bytes, size);
    return;
  }
  std::memcpy(output_ + outputLength_, bytes, size);
  outputLength_ += size;
}

void StreamBackend::FlushOutput() {
  if (outputLength_ > 0) {
    if (memory_)
      memoryTranscript_.append(output_, outputLength_);
    else
      WriteAll(outputFd_, output_, outputLength_);
    outputLength_ = 0;
  }
  if (!memory_) lastOutputMs_ = NowMs();
}

void StreamBackend::MaybeFlushOutput() {
  if (!memory_ && outputLength_ > 0 && NowMs() - lastOutputMs_ >= OutputPeriodMs) FlushOutput();
}

void StreamBackend::SyncRow(int row) {
  char text[ScreenColumns];
  int length = rowLength_[row];
  for (int column = 0; column < length; ++column) text[column] = screen.cell[row][column].character;
  if (lineRow_ != row) {
    // The line on the transcript belongs to another row: end it first.
    if (lineOpen_) Append("\n", 1);
    lineOpen_ = false;
    prefixLength_ = 0;
    lineRow_ = row;
    shownLength_ = 0;
  }
  // If "AB" is shown and the row now reads "ABCD", only "CD" goes out; if it reads "AXCD", the
  // line is rewritten from its start, joined rows included.
  if (shownLength_ <= length && std::memcmp(shown_, text, static_cast<size_t>(shownLength_)) == 0) {
    Append(text + shownLength_, static_cast<size_t>(length - shownLength_));
  } else {
    Append("\r", 1);
    Append(prefix_, prefixLength_);
    Append(text, static_cast<size_t>(length));
  }
  std::memcpy(shown_, text, static_cast<size_t>(length));
  shownLength_ = length;
  if (length > 0) lineOpen_ = true;
}

void StreamBackend::CloseRow(int row) {
  // Written, unchanged and no longer the open line: writing it again would duplicate it.
  if (closed_[row] && lineRow_ != row) return;
  SyncRow(row);
  closed_[row] = true;
  everClosed_[row] = true;
  // The line stays open and passes to the next row, its text so far kept in prefix_ for a rewrite.
  // What exceeds prefix_ is missing only from such rewrites. The last row has no next row, so its
  // line always ends.
  if (continued_[row] && row + 1 < ScreenRows) {
    size_t room = sizeof prefix_ - prefixLength_;
    size_t part = std::min(room, static_cast<size_t>(shownLength_));
    std::memcpy(prefix_ + prefixLength_, shown_, part);
    prefixLength_ += part;
    lineRow_ = row + 1;
    shownLength_ = 0;
  } else {
    Append("\n", 1);
    lineRow_ = -1;
    lineOpen_ = false;
    shownLength_ = 0;
    prefixLength_ = 0;
  }
  MaybeFlushOutput();
}

void StreamBackend::SyncCursorRow() {
  int row = screen.cursorRow;
  if (closed_[row] && lineRow_ != row) return;
  if (rowLength_[row] > 0 || lineRow_ == row) SyncRow(row);
}

void StreamBackend::CellWritten(int row, int column) {
  Busy busy(busy_);
  // A cell at column 10 makes the length 11; columns skipped before it are taken from the screen
  // as they stand.
  rowLength_[row] = std::max(rowLength_[row], column + 1);
  closed_[row] = false;
  // A text written straight into the cells that goes on from column 79 to the next row
  // (row 0 continues nothing: the row above it has scrolled away).
  if (row > 0 && column == 0 && lastCellColumn_ == ScreenColumns - 1 && lastCellRow_ == row - 1)
    continued_[row - 1] = true;
  lastCellRow_ = row;
  lastCellColumn_ = column;
}

void StreamBackend::TextWrapped(int row) { continued_[row] = true; }

void StreamBackend::CursorMoved() {
  Busy busy(busy_);
  int row = screen.cursorRow;
  if (row > cursorRow_) {
    // Going from row 3 to row 7 closes row 3 even if empty, which gives a blank line, but rows 4
    // to 6 only if they hold cells or the open line. Moving up closes nothing. cursorRow_ can be
    // negative after a scroll, hence the max.
    for (int left = std::max(cursorRow_, 0); left < row; ++left)
      if (left == cursorRow_ || rowLength_[left] > 0 || lineRow_ == left) CloseRow(left);
  }
  cursorRow_ = row;
}

void StreamBackend::ScrolledUp(int lines) {
  Busy busy(busy_);
  lines = std::min(lines, static_cast<int>(ScreenRows));
  for (int row = 0; row < lines; ++row) {
    // A row already written once and changed since is not written again just because it scrolls
    // away, unless it is the open line.
    bool unwritten = rowLength_[row] > 0 && !closed_[row] && !everClosed_[row];
    if (lineRow_ == row || unwritten) CloseRow(row);
  }
  int kept = ScreenRows - lines;
  auto shift = [&](auto& values, auto blank) {
    std::move(values + lines, values + ScreenRows, values);
    std::fill(values + kept, values + ScreenRows, blank);
  };
  shift(rowLength_, 0);
  shift(continued_, false);
  shift(closed_, false);
  shift(everClosed_, false);
  if (lineRow_ >= 0) lineRow_ = lineRow_ - lines >= 0 ? lineRow_ - lines : -1;
  // Positions follow their text. With the cursor on row 24, a scroll by one makes this 23, so a
  // CursorMoved that finds the cursor on row 24 again counts as a move down and closes row 23.
  cursorRow_ -= lines;
  lastCellRow_ -= lines;
}

void StreamBackend::Bell() {
  Busy busy(busy_);
  Append("\a", 1);
  FlushOutput();  // the bell is heard when it sounds
}

void StreamBackend::Flush(bool waiting) {
  // Rows are taken into the transcript only at the moments of its rules (a wait for input is
  // one); during long work only what was taken already goes out, at most every 50 ms.
  if (!waiting) {
    MaybeFlushOutput();
    return;
  }
  Busy busy(busy_);
  SyncCursorRow();
  FlushOutput();
}

void StreamBackend::Stop() { Flush(true); }

void StreamBackend::StopFromSignal() {
  // If the signal cut into a state change, the row state may be half updated, so the current row
  // is left out and only bytes already in output_ are written.
  if (!busy_) SyncCursorRow();
  if (outputLength_ > 0 && !memory_) WriteAll(outputFd_, output_, outputLength_);
  outputLength_ = 0;
}
