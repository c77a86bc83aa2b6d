// Input that arrives while a search runs: answered at once, executed inside
// the search, refused, or the search is stopped so that the game loop
// executes the line afterwards; a ponder hit turns the ponder search into
// the real search.
#pragma once

// Called by the main thread's node search when input is pending.
void HandleInputDuringSearch(int ply);
