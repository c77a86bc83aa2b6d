// Taking moves back by replaying the game-history file (`undo`, `remove`,
// `reset`), replacing the last half-move (console `force` with a move) and
// the move number (`mn`).
#pragma once

#include "control/interpreter.h"

// Move numbers beyond any real game are refused: record offsets stay small.
constexpr int kMaxMoveNumber = 9999;

// Steps the side to move and MoveNumber back over up to count half-moves of
// the game's record (none before its first move); returns how many. The
// caller replays the record to the new move number.
int StepBackHalfMoves(int count);

// Sets MoveNumber to value held to 1..kMaxMoveNumber and announces it.
void SetMoveNumber(long long value);

// The console's `force <move>`: the last half-move of the game becomes move.
void ReplaceLastMove(SearchBlock* tree, const char* move_text);

CommandResult UndoCommand(SearchBlock* tree);
CommandResult RemoveCommand(SearchBlock* tree);
CommandResult ResetCommand(SearchBlock* tree);
CommandResult MnCommand(SearchBlock* tree);
