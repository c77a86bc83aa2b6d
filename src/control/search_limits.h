// Limits a search is given from outside: depth and node caps, and the
// solution moves of a test position.
#pragma once

#include "board/board.h"

extern int IterationDepthCap;  // 0 none
extern int SearchNodeBudget;   // 0 none
extern MoveCode TestSolutionMoves[10];
extern int TestSolutionCount;
extern int TestAvoidMoves;
extern int TestExitCount;  // default 99
extern int SwindleMode;    // default 1
