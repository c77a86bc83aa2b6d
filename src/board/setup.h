// Setting up positions from FEN text and checking that a position is legal.
#pragma once

#include "board/board.h"

void ParseFenIntoBoard(SearchBlock* tree, int count, char** words, int from_stored_text);
int CheckPositionLegality(SearchBlock* tree);
