#pragma once
// Choosing and ending the console back end. The display guard starts it before the first
// output and its exit step ends it at every end of the program.

enum class ConsoleStart { Ready, Refused };

// Terminal back end when stdin and stdout are terminals (unless ALIQUEST_CONSOLE=stream),
// else the stream back end. Refused: the terminal is smaller than 80 x 25 (the message has
// been printed); the caller ends with exit code 0.
ConsoleStart StartConsole();
// Gives the terminal back (modes, alternate screen) or ends the transcript's current row.
// Safe to call more than once.
void StopConsole();
// True when the transcript's last line has no line end yet (the stream back ends only), so
// that a report written after the exit step can start a line of its own.
bool TranscriptLineOpen();
