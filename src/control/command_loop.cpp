/*
 * Prompts, reads a line, logs it and hands it to the interpreter, over and over.
 */
#include "control/command_loop.h"

#include <cstdio>
#include <cstring>

#include "control/game_state.h"
#include "control/input.h"
#include "control/interpreter.h"
#include "control/program_exit.h"

void RunCommandLoop(SearchBlock* tree) {
  for (;;) {
    if (!IcsMode && !XboardMode) {
      printf("%s(%d): ", wtm ? "White" : "Black", MoveNumber);
      fflush(stdout);
    }
    // Cleared first, so a read that delivers nothing cannot run the previous command again.
    CommandLineBuffer[0] = 0;
    const int got = TakeInputLine(1, CommandLineBuffer);
    if (LogFile) fprintf(LogFile, "%s(%d): %s\n", wtm ? "White" : "Black", MoveNumber, CommandLineBuffer);
    if (got < 0 && ConsoleInputEnded) {
      // End of console input is run as an `end` command; the exit below covers the case where that
      // returns.
      snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "end");
      DispatchCommandLine(tree);
      StopThreadsAndExit(0);
    }
    if (DispatchCommandLine(tree) == kNotACommand) {
      printf("%s: not a command, and moves cannot be played yet\n", CommandWords[0]);
      fflush(stdout);
    }
  }
}
