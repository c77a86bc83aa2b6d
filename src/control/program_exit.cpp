#include "control/program_exit.h"

#include <cstdio>
#include <cstdlib>

#include "book/book.h"
#include "control/file_state.h"
#include "control/game_record.h"
#include "control/game_state.h"
#include "control/loop_state.h"
#include "control/protocol_commands.h"
#include "search/search_globals.h"
#include "search/smp.h"
#include "search/spin_lock.h"

namespace {
// Workers may still be writing to the log; it is closed only after them.
void StopWorkers() { StopWorkersForExit(); }
}  // namespace

void StopThreadsAndExit(int status) {
  StopWorkers();
  fflush(stdout);
  exit(status);
}

int EndCommand(SearchBlock*) {
  // Typed during a search: the search unwinds first (its split owners wait
  // for their helpers), and the driver then runs this command again.
  if (SearchNestingDepth > 0) {
    EndRequestedDuringSearch = 1;
    SharedStore(AbandonSearchFlag, 1);
    return 3;
  }
  SharedStore(AbandonSearchFlag, 1);
  SharedStore(WorkerQuitFlag, 1);
  // A ping read before the end is answered before the program ends.
  AnswerPendingPing();
  if (!EngineColor) LastSearchValue = -LastSearchValue;
  if (MovesOutOfBook) LearnBook(LastSearchValue, 0, 0, 1);
  StopWorkers();
  CloseGameBookFiles();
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
