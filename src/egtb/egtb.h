// Endgame tablebases as the search sees them: the probe that turns a position
// into its exact score, the entry decoding, and the globals of the tablebase
// commands.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/score.h"

// Bytes of the shared block cache (set by `cache`).
extern uint64_t EgtbCacheSize;
// The cache memory; null until `cache` or `egtb` first allocates it.
extern void* EgtbCacheBuffer;

// 1 once `egtb` registered at least one class.
extern int EgtbEnabled;
// Largest piece count the registered tables cover (or the limit `egtb N` set); 0 none.
extern int EgtbMaxPieces;

// Stored values in the 16-bit scale: C >= 1 wins with the mover's
// (kEgtbWinBase - C)-th move, C < 0 loses after C + kEgtbLossBase moves.
inline constexpr int kEgtbEntryNone = 0x7FFF;
inline constexpr int kEgtbWinBase = 32767;
inline constexpr int kEgtbLossBase = 32766;
// An 8-bit entry b in 1..126 is the value b + kEgtbByteWinBase, a win in
// kEgtbByteLongestMate - b moves; b in -126..-1 is b - kEgtbByteWinBase.
inline constexpr int kEgtbByteLongestMate = 127;
inline constexpr int kEgtbByteWinBase = kEgtbWinBase - kEgtbByteLongestMate;
inline constexpr int kEgtbByteNone = 127;
inline constexpr int kEgtbByteLongestWin = -128;
inline constexpr int kEgtbByteLongestLoss = -127;
// Engine mate score of a stored value C != 0, counted from the probed position.
inline int EgtbEntryScore(int c) {
  return c >= 1 ? kMateScore - 2 * (kEgtbWinBase - c) : 2 * (c + kEgtbLossBase) - kMateScore;
}
// Stored value of an 8-bit entry byte b (-128 .. 127), or kEgtbEntryNone.
int EgtbByteEntryValue(int b);

// Non-zero when the position at ply of tree was found; its score for the side to move in *score.
int ProbeEgtbScore(SearchBlock* tree, int ply, int wtm, int* score);
// The stored value of entry index of the class side, or kEgtbEntryNone.
int ReadEgtbEntryValue(int class_id, int side, uint64_t index);
int QueryEgtbClassSide(int class_id, int side);
