// Setting up the game position: from FEN text, the standard start, back to
// the game's own start; and checking that a position is legal.
#pragma once

#include "board/board.h"

void ParseFenIntoBoard(SearchBlock* tree, int count, char** words, int from_stored_text);
int CheckPositionLegality(SearchBlock* tree);

// Back to the game's starting position: the stored set-up text, else the
// standard one.
void ResetToStartPosition(SearchBlock* tree);
// The standard start position, whatever set-up text is stored.
void SetStandardStartPosition(SearchBlock* tree);
