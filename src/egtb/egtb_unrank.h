// The inverse of the class numbering and the legality test that decides which
// index values a table stores: the tools and tests derive entry counts with them.
#pragma once

#include <cstdint>

#include "egtb/egtb_index.h"

struct EgtbUnrankedPosition {
  int32_t squaresA[kSquareListSize];
  int32_t squaresB[kSquareListSize];
  int32_t epSquare;  // 127 none
  int32_t invert;    // 1 when side A's men are Black's
};

// The position (in its class frame) numbered index; false when index is beyond the index space.
// The position may be illegal (two men on one square, a distant check); it numbers back to index when legal.
bool UnrankClassIndex(int class_id, int side, uint64_t index, EgtbUnrankedPosition* position);

// Kings apart, men on distinct squares, pawns on ranks 2-7, the side not to move out of check
// (sliders blocked), and for an en-passant square a pawn just moved past it, which with its start square is empty.
bool EgtbPositionIsLegal(int class_id, int side, const int32_t* squares_a, const int32_t* squares_b, int32_t ep_square,
                         int32_t invert);

// 1 + the largest index of a legal position that numbers back to its own index (0 when none).
uint64_t DeriveEntryCount(int class_id, int side);
