// Full cross-check of a search record's derived position data; any
// disagreement prints a dump and ends the program.
#pragma once

#include <cstdint>

#include "board/board.h"

void CheckPositionConsistency(SearchBlock* tree, int ply, MoveCode move, const char* caller);
void DumpMoveFields(const char* label, MoveCode move);
void DumpBitboardPairGrid(uint64_t computed, uint64_t stored);
