/*
 * Holds the one global screen, blank from start-up and replaced whole when cleared.
 */
#include "platform/virtual_screen.h"

namespace {

VirtualScreen BlankScreen() {
  VirtualScreen blank{};
  for (auto& row : blank.cell)
    for (auto& cell : row) cell = {' ', 7};
  return blank;
}

}  // namespace

VirtualScreen screen = BlankScreen();

void ClearVirtualScreen() { screen = BlankScreen(); }
