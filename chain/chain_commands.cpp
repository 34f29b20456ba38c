// The chain commands of the menu.
#include "chain/chain_commands.h"

void ComputeChainCommand() {}
void BuildRecords() {}
