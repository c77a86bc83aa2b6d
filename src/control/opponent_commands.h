// The commands that tell the engine about its opponent: `computer` and
// `name`.
#pragma once

#include "control/interpreter.h"

CommandResult ComputerCommand(SearchBlock* tree);
CommandResult NameCommand(SearchBlock* tree);
