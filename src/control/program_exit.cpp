#include "control/program_exit.h"

#include <cstdio>
#include <cstdlib>

#include "control/game_state.h"

// No worker threads exist yet, so there is nothing to stop before leaving.
void StopThreadsAndExit(int status) {
  fflush(stdout);
  exit(status);
}

int EndCommand(SearchBlock*) {
  if (GameHistoryFile) {
    fclose(GameHistoryFile);
    GameHistoryFile = nullptr;
  }
  if (LogFile) {
    fclose(LogFile);
    LogFile = nullptr;
  }
  StopThreadsAndExit(0);
}
