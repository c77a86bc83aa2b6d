// Taking moves back by replaying the game-history file (`undo`, `remove`,
// `reset`), replacing the last half-move (console `force` with a move) and
// the move number (`mn`).
#pragma once

#include "control/interpreter.h"

// Move numbers beyond any real game are refused: record offsets stay small.
constexpr int kMaxMoveNumber = 9999;

// Sets MoveNumber to value held to 1..kMaxMoveNumber and announces it.
void SetMoveNumber(long long value);

// The console's `force <move>`: the last half-move of the game becomes move.
void ReplaceLastMove(SearchBlock* tree, const char* move_text);

CommandResult UndoCommand(SearchBlock* tree);
CommandResult RemoveCommand(SearchBlock* tree);
CommandResult ResetCommand(SearchBlock* tree);
CommandResult MnCommand(SearchBlock* tree);
