// The terminal back end. Keys: raw termios input, read into a key queue as the PC keyboard
// buffer would hold them (escape sequences decoded, a lone ESC told apart by its timeout).
// Screen: the virtual screen drawn by the diff renderer into the alternate screen, before
// every wait for input and at most every 40 ms during long work.
#include "platform/terminal_backend.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

#include "platform/diff_renderer.h"
#include "platform/key_codes.h"
#include "platform/keys.h"
#include "platform/signals.h"
#include "platform/terminal_keys.h"
#include "platform/virtual_screen.h"

namespace {

constexpr int64_t FlushPeriodNs = 40'000'000;
constexpr size_t KeyQueueLimit = 4096;  // beyond this, keys wait in the terminal's own buffer
constexpr char refusalText[] = "This program needs a terminal of at least 80 columns and 25 rows.\n";
constexpr char enterText[] = "\x1b[?1049h";
constexpr char leaveText[] = "\x1b[0m\x1b[?1049l";
// CAN first: it cancels an escape sequence the program may have been writing. A draw cut
// short while it scrolls leaves rows 1-25 as the scrolling region: that goes too.
constexpr char leaveFromSignalText[] = "\x18\x1b[r\x1b[0m\x1b[?1049l";
// The xterm title stack: the user's title is pushed before the progress takes the title and
// popped at every end.
constexpr char pushTitleText[] = "\x1b[22;0t";
constexpr char popTitleText[] = "\x1b[23;0t";
// The same after a CAN, for a signal that cut a sequence short.
constexpr char popTitleFromSignalText[] = "\x18\x1b[23;0t";
// The row below the 80 x 25 screen that carries the progress line, counted from 1.
constexpr int ProgressRow = ScreenRows + 1;

int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Writes everything unless the terminal is gone. Async-signal-safe.
void WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd wait{fd, POLLOUT, 0};
      poll(&wait, 1, 100);
    } else {
      return;
    }
  }
}

// Rows and columns of the terminal on `fd`; false when it cannot tell.
bool TerminalSize(int fd, int& rows, int& columns) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

class TerminalBackend final : public ConsoleBackend {
 public:
  TerminalBackend(int input, int output, int escTimeoutMilliseconds)
      : in_(input), out_(output), escTimeoutNs_(int64_t{escTimeoutMilliseconds} * 1'000'000) {}
  ~TerminalBackend() override { Stop(); }

  void Start() {
    if (tcgetattr(in_, &saved_) == 0) {
      haveModes_ = true;
      termios& raw = raw_;
      raw = saved_;
      raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
      raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      tcsetattr(in_, TCSANOW, &raw);
    }
    WriteAll(out_, enterText, sizeof enterText - 1);
    Resized();
  }

  void CellWritten(int, int) override { dirty_ = true; }
  void CursorMoved() override { dirty_ = true; }
  void ScrolledUp(int lines) override {
    pendingScroll_ = std::min(pendingScroll_ + lines, ScreenRows);
    dirty_ = true;
  }
  void Bell() override {
    if (!stopped_.load()) WriteAll(out_, "\a", 1);
  }

  void Flush(bool waiting) override {
    if (TakeResizeNotice()) Resized();
    if (!dirty_ || stopped_.load()) return;
    int64_t now = NowNs();
    if (!waiting && now - lastFlushNs_ < FlushPeriodNs) return;
    Render();
    lastFlushNs_ = now;
    // Keys typed during long work go into the queue now, as the keyboard buffer would take
    // them, so that an Esc and a key typed after it stay two keys.
    ReadInput(0);
  }

  std::optional<KeyEvent> WaitKey() override {
    for (;;) {
      if (stopped_.load()) return std::nullopt;
      if (!keys_.empty()) return TakeKey();
      if (!pending_.empty() && (inputEnded_ || PendingWaitMs() == 0)) {
        DecodePending(true);
        continue;
      }
      if (inputEnded_) return std::nullopt;
      // Drawing takes in what was typed meanwhile: look at the queue again before waiting.
      Flush(true);
      if (!keys_.empty() || inputEnded_) continue;
      ReadInput(pending_.empty() ? -1 : PendingWaitMs());
    }
  }

  std::optional<KeyEvent> PollKey() override {
    if (stopped_.load()) return std::nullopt;
    Flush(false);
    if (keys_.empty()) ReadInput(0);
    // An ESC at the end of the input: wait out its timeout to tell Esc from a sequence.
    while (keys_.empty() && !pending_.empty()) {
      if (inputEnded_ || PendingWaitMs() == 0)
        DecodePending(true);
      else
        ReadInput(PendingWaitMs());
    }
    if (keys_.empty()) return std::nullopt;
    // ESC and a key in one burst came as Alt+key: during long work an ESC byte is Esc whatever
    // follows it, and the key stays waiting behind it.
    if (keys_.front().afterEsc != 0) {
      keys_.front() = {KeyFromByte(keys_.front().afterEsc), 0};
      return KeyFromByte(KeyEsc);
    }
    return TakeKey();
  }

  void ShowProgress(std::string_view text) override {
    if (stopped_.load()) return;
    std::string line;
    for (char c : text)
      if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) line.push_back(c);  // our bytes only
    if (progressPlace_ != ProgressPlace::None && line == progressText_) return;
    progressText_ = line;
    DrawProgress();
  }

  void ClearProgress() override {
    if (stopped_.load()) return;
    progressText_.clear();
    LeaveProgressPlace();
  }

  void Stop() override {
    EndingSignalsHeld held;
    if (stopped_.load()) return;
    LeaveProgressPlace();
    if (stopped_.exchange(true)) return;
    WriteAll(out_, leaveText, sizeof leaveText - 1);
    // Keys typed into the program do not spill into the user's shell.
    if (haveModes_) tcsetattr(in_, TCSAFLUSH, &saved_);
  }

  void StopFromSignal() override {
    if (stopped_.exchange(true)) return;
    if (titlePushed_.load()) WriteAll(out_, popTitleFromSignalText, sizeof popTitleFromSignalText - 1);
    WriteAll(out_, leaveFromSignalText, sizeof leaveFromSignalText - 1);
    if (haveModes_) tcsetattr(in_, TCSANOW, &saved_);
  }

 private:
  // The terminal may have been cleared or reflowed, or its modes changed while the program was
  // stopped: set the modes again and draw everything.
  void Resized() {
    if (haveModes_ && !stopped_.load()) tcsetattr(in_, TCSANOW, &raw_);
    int rows = ScreenRows, columns = ScreenColumns;
    bool known = TerminalSize(out_, rows, columns);
    useScroll_ = known && rows >= ScreenRows;
    shown_.visibleRows = rows;
    shown_.visibleColumns = columns;
    shown_.valid = false;
    dirty_ = true;
    // The progress line moves with the size: to the row below the screen or to the title.
    terminalRows_ = known ? rows : ScreenRows;
    terminalColumns_ = known ? columns : ScreenColumns;
    if (progressPlace_ != ProgressPlace::None && progressPlace_ != WantedPlace()) {
      LeaveProgressPlace();
      needsProgress_ = true;
    }
  }

  void Render() {
    output_.clear();
    // A full draw clears the whole terminal, the progress row with it.
    const bool clears = !shown_.valid;
    RenderScreen(shown_, screen, pendingScroll_, useScroll_, output_);
    pendingScroll_ = 0;
    dirty_ = false;
    WriteAll(out_, output_.data(), output_.size());
    if (clears && progressPlace_ == ProgressPlace::Row) needsProgress_ = true;
    if (needsProgress_ && !progressText_.empty()) DrawProgress();
    needsProgress_ = false;
  }

  enum class ProgressPlace { None, Row, Title };

  ProgressPlace WantedPlace() const {
    return terminalRows_ > ScreenRows ? ProgressPlace::Row : ProgressPlace::Title;
  }

  // Shows progressText_ in its place; the cursor goes back to where the screen has it.
  void DrawProgress() {
    std::string out;
    if (WantedPlace() == ProgressPlace::Row) {
      std::string text = progressText_;
      // One column short of the width: a glyph in the last column could wrap and scroll.
      if (terminalColumns_ > 1 && text.size() > static_cast<size_t>(terminalColumns_ - 1))
        text.resize(static_cast<size_t>(terminalColumns_ - 1));
      out = "\x1b[" + std::to_string(ProgressRow) + ";1H\x1b[0m\x1b[2K" + text;
      out += "\x1b[" + std::to_string(shown_.shown.cursorRow + 1) + ";" +
             std::to_string(shown_.shown.cursorColumn + 1) + "H";
      shown_.rendition = -1;  // the progress row is in the terminal's own colours
      progressPlace_ = ProgressPlace::Row;
    } else {
      if (!titlePushed_.load()) {
        out = pushTitleText;
        titlePushed_.store(true);
      }
      out += "\x1b]2;" + progressText_ + "\a";
      progressPlace_ = ProgressPlace::Title;
    }
    WriteAll(out_, out.data(), out.size());
  }

  // Takes the progress line away from where it is shown and gives the user's title back.
  void LeaveProgressPlace() {
    std::string out;
    // A terminal that lost the row (made smaller) is drawn afresh anyway.
    if (progressPlace_ == ProgressPlace::Row && terminalRows_ > ScreenRows) {
      out = "\x1b[" + std::to_string(ProgressRow) + ";1H\x1b[0m\x1b[2K";
      out += "\x1b[" + std::to_string(shown_.shown.cursorRow + 1) + ";" +
             std::to_string(shown_.shown.cursorColumn + 1) + "H";
      shown_.rendition = -1;
    }
    if (titlePushed_.load()) {
      out += popTitleText;
      titlePushed_.store(false);
    }
    progressPlace_ = ProgressPlace::None;
    if (!out.empty()) WriteAll(out_, out.data(), out.size());
  }

  KeyEvent TakeKey() {
    KeyEvent key = keys_.front().key;
    keys_.pop_front();
    return key;
  }

  int PendingWaitMs() const {
    int64_t left = pendingSinceNs_ + escTimeoutNs_ - NowNs();
    if (left <= 0) return 0;
    return static_cast<int>((left + 999'999) / 1'000'000);
  }

  // Waits at most `waitMs` (-1: without limit) for input or a resize, then takes one chunk.
  void ReadInput(int waitMs) {
    bool room = keys_.size() < KeyQueueLimit && !inputEnded_;
    pollfd watched[2] = {{room ? in_ : -1, POLLIN, 0}, {ResizeNoticeDescriptor(), POLLIN, 0}};
    if (!room && waitMs < 0) waitMs = 0;
    if (poll(watched, 2, waitMs) <= 0) return;
    if (watched[1].revents & POLLIN) {
      ClearResizeNotice();
      Resized();
    }
    if (!(watched[0].revents & (POLLIN | POLLHUP | POLLERR))) return;
    char chunk[4096];
    ssize_t n = read(in_, chunk, sizeof chunk);
    if (n > 0)
      TakeChunk(std::string_view(chunk, static_cast<size_t>(n)));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
      inputEnded_ = true;
  }

  void TakeChunk(std::string_view chunk) {
    int64_t now = NowNs();
    // What waited from an earlier chunk is complete when its timeout has passed.
    if (!pending_.empty() && now - pendingSinceNs_ >= escTimeoutNs_) DecodePending(true);
    pending_.append(chunk);
    DecodePending(false);
    if (!pending_.empty()) pendingSinceNs_ = now;
  }

  void DecodePending(bool final) {
    std::string_view rest = pending_;
    KeyEvent key{};
    while (!rest.empty()) {
      size_t used = DecodeTerminalKey(rest, final, key);
      if (used == 0) break;
      keys_.push_back({key, IsEscWithKey(rest, used) ? static_cast<unsigned char>(rest[1]) : uint8_t{0}});
      rest.remove_prefix(used);
    }
    pending_.erase(0, pending_.size() - rest.size());
  }

  int in_;
  int out_;
  int64_t escTimeoutNs_;
  termios saved_{};
  termios raw_{};
  bool haveModes_ = false;
  std::atomic<bool> stopped_{false};

  ShownScreen shown_{};
  bool dirty_ = true;
  bool useScroll_ = false;
  int pendingScroll_ = 0;
  int64_t lastFlushNs_ = 0;
  std::string output_;

  int terminalRows_ = ScreenRows;
  int terminalColumns_ = ScreenColumns;
  std::string progressText_;  // empty: no progress line
  ProgressPlace progressPlace_ = ProgressPlace::None;
  bool needsProgress_ = false;            // drawn again after the next draw of the screen
  std::atomic<bool> titlePushed_{false};  // read by the signal exit step

  struct QueuedKey {
    KeyEvent key;
    unsigned char afterEsc;  // Alt+key: the byte that followed the ESC; else 0
  };
  std::deque<QueuedKey> keys_;
  std::string pending_;  // the start of a key whose remaining bytes may still come
  int64_t pendingSinceNs_ = 0;
  bool inputEnded_ = false;
};

}  // namespace

std::unique_ptr<ConsoleBackend> MakeTerminalBackendOn(int input, int output, int escTimeoutMilliseconds) {
  int rows = 0, columns = 0;
  if (TerminalSize(output, rows, columns) && (rows < ScreenRows || columns < ScreenColumns)) {
    WriteAll(output, refusalText, sizeof refusalText - 1);
    return nullptr;
  }
  auto backend = std::make_unique<TerminalBackend>(input, output, escTimeoutMilliseconds);
  backend->Start();
  return backend;
}

std::unique_ptr<ConsoleBackend> MakeTerminalBackend() {
  return MakeTerminalBackendOn(STDIN_FILENO, STDOUT_FILENO, 30);
}
