// The `hash` and `hashp` commands: the sizes of the transposition and pawn
// tables; and the size argument they share with `cache`.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "control/interpreter.h"

// A decimal size in the manner of atoi (no number reads as 0), times 1024 for
// each K or k and 1048576 for each M or m after it. A number beyond 32 bits or
// another letter gets a message and false, and *size is left alone.
bool ReadSizeWithSuffix(const char* text, int64_t* size);

CommandResult HashCommand(SearchBlock* tree);
CommandResult HashpCommand(SearchBlock* tree);
