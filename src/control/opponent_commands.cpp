/*
 * Adapts the engine's settings to its opponent. The computer command applies one fixed set, while
 * the name command records both players in the PGN tags and looks the name up in the player lists.
 * The lists are tried one after another and not as alternatives, so later matches overwrite
 * earlier ones. A special player comes last, because loading a personality dispatches a new
 * command line and reuses the shared command buffer.
 */
#include "control/opponent_commands.h"

#include <cstdio>

#include "book/book.h"
#include "book/book_files.h"
#include "control/clock_state.h"
#include "control/draw_resign_state.h"
#include "control/game_state.h"
#include "control/input_state.h"
#include "control/interpreter.h"
#include "control/loop_state.h"
#include "control/opponent_state.h"
#include "control/output.h"
#include "control/pgn_tags.h"
#include "control/player_list.h"
#include "search/search_globals.h"

CommandResult ComputerCommand(SearchBlock*) {
  PrintMasked(kShowGeneral, "playing a computer!\n");
  ResignThreshold = 5;
  LosingMoveCount = 4;
  ComputerOpponent = 1;
  AcceptDrawOffers = 1;
  BookWidth = 1;
  TimeUsagePercent = 0;
  // Without a computer book the ordinary one is used.
  UseStartBook(ComputerBookHandle ? ComputerBookHandle : BooksFileHandle);
  return kHandled;
}

namespace {

void ApplySpecialPlayer(SearchBlock* tree, int slot, const char* name) {
  PrintMasked(kShowGeneral, "playing a special player!\n");
  if (const char* book = PlayerList.book_path[slot]) OpenPlayerStartBook(book, name);
  if (const char* personality = PlayerList.personality_path[slot]) {
    char path[512];
    snprintf(path, sizeof(path), "%s", personality);
    // This overwrites the line being executed, and dispatching it splits the new text into
    // CommandWords. The caller's pointer to word 1 therefore no longer gives the opponent's name
    // afterwards.
    snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "personality load %s", path);
    // Refused while the engine is busy; the name is recorded all the same.
    DispatchCommandLine(tree);
  }
}

}  // namespace

CommandResult NameCommand(SearchBlock* tree) {
  if (CommandWordCount < 2) {
    printf("usage:  name <name>\n");
    fflush(stdout);
    return kHandled;
  }
  // The opponent takes the side to move.
  char engine_name[kPgnTagSize];
  snprintf(engine_name, sizeof(engine_name), "Vorlan %s", VersionText);
  StorePgnTagText(GameWtm ? PgnTags.white : PgnTags.black, CommandWords[1]);
  StorePgnTagText(GameWtm ? PgnTags.black : PgnTags.white, engine_name);
  PrintMasked(kShowGeneral, "Vorlan %s vs %s\n", VersionText, CommandWords[1]);
  const char* name = CommandWords[1];
  // Tournament mode skips all the list lookups, but the tags and the greeting are still produced.
  if (TournamentMode != 1) {
    if (FindPlayer(kListAK, name) >= 0) KibitzLevel = 4;
    if (FindPlayer(kListC, name) >= 0) {
      PrintMasked(kShowGeneral, "playing a computer!\n");
      TimeUsagePercent = 0;
      ComputerOpponent = 1;
      BookWidth = 1;
    }
    // A name on both the GM and IM lists gets both blocks: BookWidth goes to 3 and then 4,
    // ResignCount to 4 and then 5, while a ResignThreshold of 9 drops to 6 and stays there.
    if (FindPlayer(kListGM, name) >= 0) {
      PrintMasked(kShowGeneral, "playing a GM!\n");
      BookWidth = 3;
      // The threshold is only ever lowered: 9 becomes 6, but 5 stays 5.
      if (ResignThreshold > 6) ResignThreshold = 6;
      ResignCount = 4;
      AcceptDrawOffers = 1;
      DrawOfferCount = 4;
      KibitzLevel = 0;
    }
    if (FindPlayer(kListIM, name) >= 0) {
      PrintMasked(kShowGeneral, "playing an IM!\n");
      ResignCount = 5;
      AcceptDrawOffers = 1;
      BookWidth = 4;
      DrawOfferCount = 4;
      if (ResignThreshold > 9) ResignThreshold = 9;
      KibitzLevel = 0;
    }
    // The slot found here also indexes the book and personality paths, so the three arrays must
    // stay aligned.
    const int special = FindPlayer(kListP, name);
    if (special >= 0) ApplySpecialPlayer(tree, special, PlayerList.names[kListP][special]);
  }
  printf("tellicsnoalias kibitz Hello from Vorlan v%s! (%d cpus)\n", VersionText, MaxThreads > 1 ? MaxThreads : 1);
  fflush(stdout);
  return kHandled;
}
