// The interior-node search and the rules it shares with the root, the split
// points, the game loop and the book: extensions and reductions, killers and
// the draw tests.
#pragma once

#include "board/board.h"

// Value of the node at ply (2 and deeper) for wtm; do_null 1 allows a null move.
int SearchNodeAlphaBeta(SearchBlock* tree, int alpha, int beta, int wtm, int depth, int ply, int do_null);

// After the move of ply was made for wtm: the check extension when it gives
// check (in_check[ply + 1] set), minus the reduction when it may be reduced,
// else 0.
int DecideExtensionOrReduction(SearchBlock* tree, int wtm, int ply, int depth);

// Makes a quiet move the newest killer of ply.
void RecordKillerMove(SearchBlock* tree, int ply, int move);

// Game loop: 2 for the fifty-move rule, 1 when the position stands for the
// third time, else 0.
int DrawByRuleAtPly(SearchBlock* tree, int ply, int wtm);

// Book, after a candidate move at ply 1: 1 when the position repeats anything
// in wtm's list or the fifty-move counter of ply 2 is past 99.
int PositionRepeatsOrFifty(SearchBlock* tree, int ply, int wtm);
