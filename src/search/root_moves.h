// The root move list: building and ordering it before a search, handing the
// moves out one at a time, recording a new best move and re-ordering after
// each iteration.
#pragma once

#include "board/board.h"
#include "search/search_globals.h"

// Builds RootMoveTable for the position at ply 1 of block 0.
void PrepareRootMoves(int wtm);

// Next root move into tree's current move of ply 1: 0 none (end the pass),
// 1 a normal move, 8 a late move the caller may reduce. root_tree receives the
// root text buffers of the status line.
int PickNextRootMove(SearchBlock* tree, SearchBlock* root_tree, int wtm);

// Tree's current move of ply 1 becomes the best root move with value (a fail
// high when value >= beta).
void AcceptNewRootBest(SearchBlock* tree, int value, int beta);

// 1 when the remaining root moves may be shared with idle threads.
int RootSplitAllowed();

// 1 when move is legal for wtm in the position at ply of tree (0 for move 0).
int IsLegalAtScratchPly(SearchBlock* tree, int ply, int wtm, MoveCode move);

// The first legal move of wtm in the position at ply of tree, 0 when it has none.
MoveCode FirstLegalMoveAtScratchPly(SearchBlock* tree, int ply, int wtm);

// The move to play when a search ended before its line held one: the best
// root move so far when it is legal at block 0's root, else the first legal
// move; 0 only when wtm has no legal move.
MoveCode BestRootMoveSoFar(int wtm);

// End of an iteration: sorts the moves after the best by subtree size and
// resets their flags.
void ReorderRootMovesAfterIteration();
