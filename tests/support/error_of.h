#pragma once
// The run-time error number an in-process command ends with.
#include "platform/runtime_error.h"

// Runs `command` and gives the run-time error number it ends with (0 when none).
template <typename Command>
int ErrorOf(Command command) {
  try {
    command();
  } catch (const RuntimeError& error) {
    return error.number;
  }
  return 0;
}
