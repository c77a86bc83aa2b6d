// The quiescence search: the first ply (captures, then checks that do not
// lose material), deeper plies (captures only) and replies to a check given
// at the first ply (every evasion). Each returns the value for wtm within
// (alpha, beta); the caller negates it.
#pragma once

#include "board/board.h"

int CaptureSearchWithChecks(SearchBlock* tree, int alpha, int beta, int wtm, int ply);
int CaptureSearch(SearchBlock* tree, int alpha, int beta, int wtm, int ply);
int CaptureSearchInCheck(SearchBlock* tree, int alpha, int beta, int wtm, int ply);
