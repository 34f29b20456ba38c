#pragma once
// The terminal back end on pipes, installed as the console's back end: keys typed into one
// pipe, what it sends to the terminal read from the other (or dropped). Pipes are no
// terminal: no mode changes, no size check, the window title carries a progress line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/console_backend.h"
#include "platform/terminal_backend.h"
#include "platform/virtual_screen.h"

class TerminalPipeFixture : public ::testing::Test {
 protected:
  // A lone ESC is Esc when nothing follows within `escTimeoutMilliseconds`.
  void Start(int escTimeoutMilliseconds, bool captureOutput = false) {
    ASSERT_EQ(pipe(keys_), 0);
    if (captureOutput) {
      ASSERT_EQ(pipe(output_), 0);
      fcntl(output_[0], F_SETFL, O_NONBLOCK);
    } else {
      output_[1] = open("/dev/null", O_WRONLY);
    }
    ClearVirtualScreen();
    InstallBackend(MakeTerminalBackendOn(keys_[0], output_[1], escTimeoutMilliseconds));
    ASSERT_NE(ActiveBackend(), nullptr);
  }
  void TearDown() override {
    InstallBackend(nullptr);
    for (int fd : {keys_[0], keys_[1], output_[0], output_[1]})
      if (fd >= 0) close(fd);
  }
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(keys_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void EndInput() {
    close(keys_[1]);
    keys_[1] = -1;
  }
  // Everything sent to the terminal since the last call (captured output only).
  std::string Output() {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(output_[0], buffer, sizeof buffer)) > 0;)
      bytes.append(buffer, static_cast<size_t>(n));
    return bytes;
  }

  int keys_[2] = {-1, -1};
  int output_[2] = {-1, -1};
};
