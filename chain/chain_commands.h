#pragma once
// The chain commands of the menu.
#include <cstdint>
#include <functional>

#include "factor/factor_control.h"

void ComputeChainCommand();  // a: follow one chain on screen and into a chain file
void BuildRecords();         // r: fill the record file with the target of every number
// The same, with `searchPoll` in place of the keyboard's Esc during each factor search; the a
// command may be kept to cofactors of at most `effortDigits` digits past rho.
void ComputeChainCommand(const std::function<bool()>& searchPoll, int effortDigits = FullEffort);
void BuildRecords(const std::function<bool()>& searchPoll);
// The r run taking no start number below `lowestStart` (a shard's range begins there).
void BuildRecordsFrom(int32_t lowestStart);
