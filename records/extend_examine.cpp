// The e command (lengthen the record file) and the f command (show one number's record).
#include "console/console_primitives.h"
#include "console/typed_number.h"
#include "platform/console.h"
#include "records/record_file.h"

namespace {

// The dots of an extension: after "Working ...", and a line ended by a blank in column 79.
void ExtensionDot() {
  ScreenWrite(".");
  if (CursorColumn() == 78) ScreenWriteLine(" ");  // column 79 counted from 1
}

}  // namespace

void ExtendRecordFile() {
  RecordFileWriter writer;
  if (!OpenRecordFileToWrite(writer)) return;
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
  AppendNotProcessed(old + 1, newCount, ExtensionDot);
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
