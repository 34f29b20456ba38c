#include "queries/query_commands.h"

void ExtractCommand() {}
