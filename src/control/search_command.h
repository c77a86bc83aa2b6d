// The `search` command: restricts the next search to one root move.
#pragma once

#include "control/interpreter.h"

CommandResult SearchMoveCommand(SearchBlock* tree);
