#pragma once
// The terminal back end: raw keyboard, alternate screen, diff renderer.
#include <memory>

#include "platform/console_backend.h"

// On standard input and output. Null when the terminal is smaller than 80 x 25 (the refusal
// message has been printed). Enters raw mode and the alternate screen; Stop undoes both.
std::unique_ptr<ConsoleBackend> MakeTerminalBackend();

// The same on the given descriptors with the given Esc timeout: a lone ESC is Esc when no
// byte follows within `escTimeoutMilliseconds`. Descriptors that are no terminal (pipes) get
// no mode changes and no size check.
std::unique_ptr<ConsoleBackend> MakeTerminalBackendOn(int input, int output, int escTimeoutMilliseconds);
