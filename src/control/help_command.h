// `help`: shows the help file vorlan.hlp, whole or the section of one topic.
#pragma once

#include "control/interpreter.h"

CommandResult HelpCommand(SearchBlock* tree);
