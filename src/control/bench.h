// The benchmark: six built-in positions searched to fixed depths, with the
// node total, the speed and the time.
#pragma once

#include "control/interpreter.h"

struct SearchBlock;

void RunBenchmark();

CommandResult BenchCommand(SearchBlock* tree);
