// The `ponder` command: pondering on or off, or the move to ponder on.
#pragma once

#include "control/interpreter.h"

CommandResult PonderCommand(SearchBlock* tree);
