// Move-path counting and the generator speed test, plus `debug`, which lists
// the checking moves of the position.
#pragma once

#include <cstdint>

#include "board/board.h"

extern uint64_t PerftLeafCount;  // leaves counted by the last perft

void PerftCountLeaves(SearchBlock* tree, int ply, int depth, int wtm);

int PerftCommand(SearchBlock* tree);
int PerfCommand(SearchBlock* tree);
int DebugCommand(SearchBlock* tree);
