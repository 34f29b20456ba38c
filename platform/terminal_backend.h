#pragma once
// The terminal back end: raw keyboard, alternate screen, diff renderer.
#include <memory>

#include "platform/console_backend.h"

// Null when the terminal is smaller than 80 x 25 (the refusal message has been printed).
std::unique_ptr<ConsoleBackend> MakeTerminalBackend();
