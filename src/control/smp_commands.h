// The commands that set up the parallel search: smpmt (mt), smpmin,
// smpgroup, smpnice and smproot.
#pragma once

#include "control/interpreter.h"

CommandResult SmpmtCommand(SearchBlock* tree);
CommandResult SmpminCommand(SearchBlock* tree);
CommandResult SmpgroupCommand(SearchBlock* tree);
CommandResult SmpniceCommand(SearchBlock* tree);
CommandResult SmprootCommand(SearchBlock* tree);
