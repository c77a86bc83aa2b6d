// The search driver: iterative deepening over the root position of block 0,
// with aspiration windows, the root move loop and the stop rules.
#pragma once

#include "search/time_control.h"

// Searches block 0's position for wtm and returns the value of the last
// finished iteration; the best line is left in block 0's variation level 0.
// time_kind: a TimeKind (time_control.h). root_list_ready 1: RootMoveTable is
// built.
int RunIterativeDeepening(int wtm, int time_kind, int root_list_ready);

// Window widening after the first, second and third fail at the root.
int WidenAlphaAfterFailLow(int status, int alpha);
int WidenBetaAfterFailHigh(int status, int beta);
