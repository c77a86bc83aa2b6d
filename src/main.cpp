// Vorlan: a chess engine for the console and xboard interfaces.
#include <cstdlib>

#include "board/board.h"
#include "control/command_loop.h"
#include "control/game_state.h"

int main() {
  block0 = static_cast<SearchBlock*>(calloc(1, sizeof(SearchBlock)));
  if (!block0) return EXIT_FAILURE;
  InitializeBoardTables();
  ResetToStartPosition(block0);
  RunCommandLoop(block0);
}
