// Move text: reading short algebraic and coordinate moves, writing short and
// long algebraic text.
#pragma once

#include "board/board.h"

// Text in a per-thread buffer, valid until the next call on the same thread.
const char* MoveToShortAlgebraic(SearchBlock* tree, MoveCode move, int ply, int wtm);
MoveCode ParseMoveText(SearchBlock* tree, char* text, int ply, int wtm, int silent, int use_reply_list);
MoveCode ParseCoordinateMove(SearchBlock* tree, const char* text, int ply, int wtm, int silent, int use_reply_list);
int ShortAlgebraicNamesOneMove(SearchBlock* tree, const char* text, int ply, int wtm);

// Legal replies collected before a ponder search (illegal ones stored as 0).
extern MoveCode PonderReplyList[256];
extern int PonderReplyCount;
extern int LongAlgebraicOutput;
