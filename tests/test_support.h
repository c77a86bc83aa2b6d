// Fixtures shared by the tests: one-time table set-up and FEN positions.
#pragma once

#include <string>

#include "board/board.h"

// Builds the board tables once per test process.
void EnsureBoardTables();

// A zeroed search record owned by the test process (block 0 of the game).
SearchBlock* TestBlock();

// The legal moves of side wtm at ply (captures first, then the rest), found by
// making every generated move; returns their count.
int GenerateLegalMoves(SearchBlock* tree, int ply, int wtm, MoveCode* out);

// Field-by-field equality (padding ignored).
bool SamePosition(const BoardState& a, const BoardState& b);

// Sets up tree from FEN text with ParseFenIntoBoard; returns the side to move.
int SetupFen(SearchBlock* tree, const std::string& fen);
