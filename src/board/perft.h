// Move-path counting.
#pragma once

#include <cstdint>

#include "board/board.h"

// Every ply's moves share the record's move list; no position has more than
// 256 pseudo-legal moves, so this many plies always fit.
constexpr int kMaxPerftDepth = kMoveListSize / 256;

extern uint64_t PerftLeafCount;  // leaves counted by the last perft

void PerftCountLeaves(SearchBlock* tree, int ply, int depth, int wtm);
