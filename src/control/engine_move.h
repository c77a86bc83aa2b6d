// Completing the engine's move after its search: draw offers and claims,
// mate and stalemate, resignation, the move in the dialect of the setting,
// the clock, the record, the next move to ponder on and learning.
#pragma once

// value: the search value from the engine's view (the engine is to move).
void CompleteEngineMove(int value);
