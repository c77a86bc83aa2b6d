/*
 * Switches pondering on or off, or reads any other word as a move for the side to move in the game
 * and keeps it in ponder_move.
 */
#include "control/ponder_command.h"

#include <cstdio>
#include <cstring>

#include "board/game_side.h"
#include "board/notation.h"
#include "control/game_record.h"
#include "control/input_state.h"
#include "control/mode_state.h"
#include "control/output.h"

CommandResult PonderCommand(SearchBlock* tree) {
  if (CommandWordCount < 2) {
    printf("usage:  ponder off|on|<move>\n");
    fflush(stdout);
    return kHandled;
  }
  if (strcmp(CommandWords[1], "on") == 0) {
    PonderEnabled = 1;
    PrintMasked(kShowGeneral, "pondering enabled.\n");
  } else if (strcmp(CommandWords[1], "off") == 0) {
    PonderEnabled = 0;
    PrintMasked(kShowGeneral, "pondering disabled.\n");
  } else {
    ponder_move = ParseMoveText(tree, CommandWords[1], 0, GameWtm, 0, 0);
    // The saved line need not fit the move just entered, so it is emptied with it.
    SavedPrincipalVariation.length = 0;
    SavedPrincipalVariation.depth = 0;
  }
  return kHandled;
}
