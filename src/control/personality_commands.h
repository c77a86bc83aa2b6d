// `personality` (list, load, save, set a row) and `scale` (the material
// imbalance table in percent).
#pragma once

#include "control/interpreter.h"

CommandResult PersonalityCommand(SearchBlock* tree);
CommandResult ScaleCommand(SearchBlock* tree);
