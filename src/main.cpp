// Vorlan: a chess engine for the console and xboard interfaces.
#include <cstdlib>

#include "board/board.h"

int main() {
  InitializeBoardTables();
  return EXIT_SUCCESS;
}
