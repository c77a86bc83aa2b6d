// The side to move in the game's own position (block 0), which the
// evaluation also reads.
#pragma once

extern int GameWtm;  // 1 White, 0 Black
