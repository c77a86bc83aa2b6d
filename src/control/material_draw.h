// Whether the material left makes the game's position a draw, judged by the
// search value of the side to move.
#pragma once

#include "board/board.h"

// 2: a draw to claim (mate is impossible); 1: drawish minor-piece material; 0:
// neither; always 0 with a pawn or a value other than the draw score.
int MaterialDrawStatus(SearchBlock* tree, int value);
