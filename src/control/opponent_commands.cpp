#include "control/opponent_commands.h"

#include <cctype>
#include <cstdio>

#include "book/book_files.h"
#include "control/game_state.h"
#include "control/output.h"
#include "search/search_globals.h"

CommandResult ComputerCommand(SearchBlock*) {
  PrintMasked(128, "playing a computer!\n");
  ResignThreshold = 5;
  LosingMoveCount = 4;
  ComputerOpponent = 1;
  AcceptDrawOffers = 1;
  BookWidth = 1;
  TimeUsagePercent = 0;
  UseStartBook(ComputerBookHandle ? ComputerBookHandle : BooksFileHandle);
  return kHandled;
}

CommandResult NameCommand(SearchBlock*) {
  if (CommandWordCount < 2) {
    printf("usage:  name <name>\n");
    fflush(stdout);
    return kHandled;
  }
  // The game's name tags and the player lists are not kept yet: the
  // opponent is only announced.
  PrintMasked(128, "Vorlan %s vs %s\n", VersionText, CommandWords[1]);
  for (char* c = CommandWords[1]; *c; c++) *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
  printf("tellicsnoalias kibitz Hello from Vorlan v%s! (%d cpus)\n", VersionText, MaxThreads > 1 ? MaxThreads : 1);
  fflush(stdout);
  return kHandled;
}
