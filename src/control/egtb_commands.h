// The tablebase commands: `egtb` (register the tables, then show the best
// tablebase line or limit the probed piece count) and `cache` (size the block
// cache), and the line display they use.
#pragma once

#include "board/board.h"
#include "control/interpreter.h"

// The best line from the tablebases for the position of block 0; prints nothing
// when the position is not in them.
void PrintEgtbLine(SearchBlock* tree, int wtm);
CommandResult EgtbCommand(SearchBlock* tree);
CommandResult CacheCommand(SearchBlock* tree);
