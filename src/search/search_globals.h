// Search state read by other subsystems.
#pragma once

#include <cstdint>

// Draw score of each side for the current search (index 0 Black, 1 White).
extern int32_t DrawScoreBySide[2];

// Side to move at the root of the running (or last) search.
extern int RootSideToMove;
