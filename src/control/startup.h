// The program's start-up road, the one-time set-up, new games and the `new`
// command.
#pragma once

#include "control/interpreter.h"

// From process start to the game loop; never returns.
[[noreturn]] void RunProgram(int argc, char** argv);

void StartupSetup();
void PrepareThreadAttributes();

// save_only 1: keep the settings every new game restores (start-up only).
void BeginNewGame(int save_only);

// The SIGCHLD handler: reaps the finished children (speech).
void ReapChildProcesses(int signal);

CommandResult NewCommand(SearchBlock* tree);
