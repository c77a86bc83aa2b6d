// The `hash` and `hashp` commands: the sizes of the transposition and pawn
// tables.
#pragma once

#include "board/board.h"
#include "control/interpreter.h"

CommandResult HashCommand(SearchBlock* tree);
CommandResult HashpCommand(SearchBlock* tree);
