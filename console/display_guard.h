#pragma once
// The display guard: takes the screen over before the first output and gives the user's
// screen back at every end of the program.

// Starts the console; false when the terminal is refused (the caller ends with exit code 0).
bool StartDisplayGuard();
// The exit step: the user's screen back (or the transcript's last row written). Runs once;
// later calls do nothing.
void DisplayGuardExitStep();
