// The e and f commands.
#include "records/record_file.h"

void ExtendRecordFile() {}
void ExamineNumber() {}
