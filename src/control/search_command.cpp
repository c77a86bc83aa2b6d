#include "control/search_command.h"

#include <cstdio>

#include "board/game_side.h"
#include "board/notation.h"
#include "control/input_state.h"
#include "search/search_globals.h"

CommandResult SearchMoveCommand(SearchBlock* tree) {
  if (CommandWordCount < 2) {
    printf("usage:  search <move>\n");
    return kHandled;
  }
  // The parser may cut marks off its text, so each side gets a fresh copy.
  char text[kWordSize];
  snprintf(text, sizeof(text), "%s", CommandWords[1]);
  MoveCode move = ParseMoveText(tree, text, 0, GameWtm, 1, 0);
  if (!move) {
    snprintf(text, sizeof(text), "%s", CommandWords[1]);
    move = ParseMoveText(tree, text, 0, 1 - GameWtm, 1, 0);
  }
  if (move)
    RootMoveRestriction = move;
  else
    printf("illegal move.\n");
  return kHandled;
}
