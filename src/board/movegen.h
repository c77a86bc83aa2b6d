// The four move generators. Each writes the moves of side wtm at the end of
// list and returns the new end; the caller reserves room.
#pragma once

#include "board/board.h"

MoveCode* GenCaptureMoves(SearchBlock* tree, int ply, int wtm, MoveCode* list);
MoveCode* GenQuietMoves(SearchBlock* tree, int ply, int wtm, MoveCode* list);
MoveCode* GenCheckingMoves(SearchBlock* tree, int ply, int wtm, MoveCode* list);
MoveCode* GenEvasionMoves(SearchBlock* tree, int ply, int wtm, MoveCode* list);
