/*
 * Holds the shared side-to-move flag, which starts as White.
 */
#include "board/game_side.h"

int GameWtm = 1;
