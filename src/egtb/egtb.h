// Endgame tablebases as the search sees them. No tables are registered yet:
// EgtbMaxPieces stays 0 and every probe finds nothing.
#pragma once

#include <cstdint>

#include "board/board.h"

// Bytes of the shared block cache (set by `cache`).
extern uint64_t EgtbCacheSize;

extern int EgtbEnabled;
// Largest piece count the registered tables cover; 0 none.
extern int EgtbMaxPieces;

// Non-zero when the position at ply of tree was found; its value for wtm in *score.
int ProbeEgtbScore(SearchBlock* tree, int ply, int wtm, int* score);
