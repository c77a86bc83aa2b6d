// The move-path count, the generator speed test and `debug`, which lists the
// checking moves of the position.
#pragma once

#include "board/board.h"
#include "control/interpreter.h"

CommandResult PerftCommand(SearchBlock* tree);
CommandResult PerfCommand(SearchBlock* tree);
CommandResult DebugCommand(SearchBlock* tree);
