#pragma once
// A number shown again and again at one place of the screen (the progress of a scan).
#include <cstdint>

struct ProgressNumber {
  int row = 0;
  int column = 0;
  char shown[24] = {};  // the digits on the screen now
  int length = 0;       // 0: nothing shown yet
};

// Remembers the cursor as the place of the number.
void BeginProgressNumber(ProgressNumber& progress);
// As putting the cursor back to the place and writing n there (flushed), but only the cells
// that change are stored: one or two per step of a count. Precondition: n >= 0.
void ShowProgressNumber(ProgressNumber& progress, int64_t n);
