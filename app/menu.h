#pragma once
// The command menu, the help screen and the parameters screen.
#include <cstdint>

// A command procedure of the menu, by upper-cased key.
struct MenuCommand {
  char key;
  void (*run)();
};

// Prompt, key, dispatch, until Q (or end of input at the prompt).
void CommandMenu(const MenuCommand* commands, int commandCount);
void ShowHelp();
void EditParameters();
