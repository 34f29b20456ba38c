// The e command (lengthen the record file) and the f command (show one number's record).
#include <algorithm>
#include <vector>

#include "platform/console.h"
#include "records/record_file.h"
#include "shell/console_primitives.h"
#include "shell/typed_number.h"

void ExtendRecordFile() {
  if (!OpenRecordFile()) return;
  // The physical count, whatever record 1 says.
  const int64_t old = recordFile.Count() - 1;
  ConsoleWrite("Old number of records is ");
  ConsoleWriteInt(old);
  ConsoleWrite(".");
  ConsoleWriteLineEnd();
  ScreenWrite("Enter the new number of records: ");
  const int32_t newCount = ReadTypedNumber();
  ScreenWrite("Working ...");
  recordFile.Seek(old + 1);
  // Appended in runs that end at the multiples of 1000, one dot per multiple.
  std::vector<int32_t> run(1000, NotProcessed);
  int64_t n = old + 1;
  while (n <= newCount) {
    const int64_t nextThousand = (n + 999) / 1000 * 1000;
    const int64_t runEnd = std::min<int64_t>(newCount, nextThousand);
    recordFile.WriteBlock(run.data(), static_cast<size_t>(runEnd - n + 1));
    n = runEnd + 1;
    if (runEnd % 1000 == 0) {
      ScreenWrite(".");
      if (CursorColumn() == 78) ScreenWriteLine(" ");  // column 79 counted from 1
    }
  }
  recordFile.Seek(1);
  recordFile.Write(newCount);
  CloseRecordFile();
  ScreenWriteLine("Done.");
}

void ExamineNumber() {
  if (!OpenRecordFile()) return;
  ScreenWrite("Number to examine: ");
  const int32_t n = ReadTypedNumber();
  int32_t value = 0;
  ReadRecord(value, n);
  ConsoleWriteInt(n);
  ConsoleWrite(": ");
  if (value == NotProcessed) {
    ConsoleWrite("Not yet processed.");
  } else if (value == Unresolved) {
    ConsoleWrite("Not resolved.");
  } else {
    ConsoleWriteInt(value);
  }
  ConsoleWriteLineEnd();
}
