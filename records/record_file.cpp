// The record file: naming, creating, re-opening, and the three record operations of the run.
#include "records/record_file.h"

bool recordFileOpen = false;
std::string recordFileName;
int32_t upperBound = 0;
RecordIo recordFile;

bool OpenRecordFile() { return false; }
void BindRecordFile(const std::string&) {}
void CloseRecordFile() {}
bool IsProcessed(int32_t) { return true; }
void ReadRecord(int32_t& value, int32_t) { value = 0; }
void WriteRecord(int32_t, int32_t) {}
