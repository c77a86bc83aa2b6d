// The log command (turning the numbered log files on and off, the first log
// number, the end of the log) and the directory commands.
#pragma once

#include "control/interpreter.h"

CommandResult LogCommand(SearchBlock* tree);
CommandResult LogpathCommand(SearchBlock* tree);
CommandResult BookpathCommand(SearchBlock* tree);
CommandResult TbpathCommand(SearchBlock* tree);
