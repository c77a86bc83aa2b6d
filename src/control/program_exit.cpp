#include "control/program_exit.h"

#include <cstdio>
#include <cstdlib>

#include "book/book.h"
#include "control/game_state.h"
#include "search/search_globals.h"
#include "search/spin_lock.h"

namespace {
void StopWorkers() {
  SharedStore(AbandonSearchFlag, 1);
  SharedStore(WorkerQuitFlag, 1);
  // Workers may still be writing to the log; it is closed only after them.
  while (SharedLoad(RunningWorkerCount) != 0) SpinPause();
}
}  // namespace

void StopThreadsAndExit(int status) {
  StopWorkers();
  fflush(stdout);
  exit(status);
}

int EndCommand(SearchBlock*) {
  SharedStore(AbandonSearchFlag, 1);
  SharedStore(WorkerQuitFlag, 1);
  if (!EngineColor) LastSearchValue = -LastSearchValue;
  if (MovesOutOfBook) LearnBook(LastSearchValue, 0, 0, 1);
  StopWorkers();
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
