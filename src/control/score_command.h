// The `score` command: the evaluation of block 0 broken down by term.
#pragma once

#include "board/board.h"
#include "control/interpreter.h"

CommandResult ScoreCommand(SearchBlock* tree);
