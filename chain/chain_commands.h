#pragma once
// The chain commands of the menu.
void ComputeChainCommand();  // a: follow one chain on screen and into a chain file
void BuildRecords();         // r: fill the record file with the target of every number
