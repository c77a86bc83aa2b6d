// Limits a search is given from outside: depth and node caps, and the
// solution moves of a test position; and the fresh search run under them.
#pragma once

#include "board/board.h"

extern int IterationDepthCap;  // 0 none
extern int SearchNodeBudget;   // 0 none
extern MoveCode TestSolutionMoves[10];
extern int TestSolutionCount;
extern int TestAvoidMoves;
extern int TestExitCount;  // default 99
extern int SwindleMode;    // default 1

// Searches tree's position (block 0) for GameWtm as a first look at it: empty
// hash tables, no variation kept from before, ThinkingFlag set while it runs.
// Returns the search's value; the best line is left in level 0.
int RunFreshSearch(SearchBlock* tree);
