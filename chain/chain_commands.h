#pragma once
// The chain commands of the menu.
#include <cstdint>

void ComputeChainCommand();  // a: follow one chain on screen and into a chain file
void BuildRecords();         // r: fill the record file with the target of every number
// The same run, taking no start number below `lowestStart` (a shard's range begins there).
void BuildRecordsFrom(int32_t lowestStart);
