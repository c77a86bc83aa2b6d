// A new game: the settings every new game brings back, the set-up of the
// game itself (called by start-up, the game loop and `bench`) and the `new`
// command.
#pragma once

#include "control/interpreter.h"

// save_only 1: keep the settings every new game restores (start-up only).
void BeginNewGame(int save_only);

CommandResult NewCommand(SearchBlock* tree);
