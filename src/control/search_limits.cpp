/*
 * Holds the storage and start values of the search limits.
 */
#include "control/search_limits.h"

int IterationDepthCap = 0;
int SearchNodeBudget = 0;
MoveCode TestSolutionMoves[10];
int TestSolutionCount = 0;
int TestAvoidMoves = 0;
int TestExitCount = 99;
int SwindleMode = 1;
