// The program's start-up road and the one-time set-up.
#pragma once

// From process start to the game loop; never returns.
[[noreturn]] void RunProgram(int argc, char** argv);

void StartupSetup();
void PrepareThreadAttributes();

// The SIGCHLD handler: reaps the finished children (speech).
void ReapChildProcesses(int signal);
