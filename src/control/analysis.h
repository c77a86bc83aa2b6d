// Analysis mode: the position is searched without a time limit until input
// arrives; moves, take-backs and commands follow, then the search starts
// again, until `exit`.
#pragma once

#include "control/interpreter.h"

// The analysis loop; returns when analysis ends.
void RunAnalyzeMode();

CommandResult AnalyzeCommand(SearchBlock* tree);
