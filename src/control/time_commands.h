// The time commands: clocks and time controls (xboard and console forms), the
// allotment adjustments, the fixed search limits, the interactive allotment
// test and the adaptive hash sizing of `level`.
#pragma once

#include <cstdint>

#include "control/interpreter.h"

struct SearchBlock;

// Largest clock or control time a command stores (1000 hours): the clocks
// stay far from the 32-bit limit even after a few controls have been added.
constexpr int kMaxCommandTime = 360000000;
// Largest move count of a time control; a sudden-death control counts 1000.
constexpr int kMaxControlMoves = 1000;

// Minutes, or m:ss as interfaces send them, as centiseconds (clamped).
int ReadLevelMinutes(const char* text, int* whole_minutes);

CommandResult LevelCommand(SearchBlock* tree);
CommandResult TimeCommand(SearchBlock* tree);
CommandResult OtimeCommand(SearchBlock* tree);
CommandResult TimeleftCommand(SearchBlock* tree);
CommandResult SettcCommand(SearchBlock* tree);
CommandResult ClockCommand(SearchBlock* tree);
CommandResult OperatorCommand(SearchBlock* tree);
CommandResult SurplusCommand(SearchBlock* tree);
CommandResult UsageCommand(SearchBlock* tree);
CommandResult TimebookCommand(SearchBlock* tree);
CommandResult StCommand(SearchBlock* tree);
CommandResult SdCommand(SearchBlock* tree);
CommandResult DepthCommand(SearchBlock* tree);
CommandResult SnCommand(SearchBlock* tree);
CommandResult TtCommand(SearchBlock* tree);
CommandResult AdaptiveCommand(SearchBlock* tree);
