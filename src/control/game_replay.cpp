/*
 * Rebuilds a position by replaying history records from the start position, and recomputes the
 * moves left to the next time control.
 */
#include "control/game_replay.h"

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "control/game_history.h"
#include "control/game_state.h"
#include "control/setup.h"

// Returns the number of records replayed, which is below count when an illegal move, or a gap
// under kStop, ends it early. A pass, or a gap that is skipped, only changes the side.
int64_t ReplayGameRecords(SearchBlock* tree, int64_t count, int* side, int* move_number, RecordGap gap) {
  // Setting up the start position also sets the game's side: keep it.
  const int game_side = GameWtm;
  ResetToStartPosition(tree);
  GameWtm = game_side;
  *side = 1;
  *move_number = 1;
  int64_t k = 0;
  for (; k < count; k++) {
    char token[32];
    const bool written = ReadGameHistoryRecord(k, token, sizeof(token));
    if (!written && gap == RecordGap::kStop) break;
    if (written && strcmp(token, "pass") != 0) {
      const MoveCode move = ParseMoveText(tree, token, 0, *side, 0, 0);
      if (!move) {
        printf("ERROR!  move %s is illegal\n", token);
        fflush(stdout);
        break;
      }
      PlayMoveAtRoot(tree, move, *side);
    }
    *side = !*side;
    if (*side) ++*move_number;
  }
  return k;
}

void ResetMovesToTimeControl() {
  MovesOutOfBook = 0;
  // With 40 primary and 20 secondary moves, move 65 gives 40 - 65 + 1 = -24, raised by 20 to -4
  // and then to 16. Without a secondary control the result may be zero or negative.
  int left = PrimaryControlMoves - MoveNumber + 1;
  if (left <= 0 && SecondaryControlMoves > 0)
    while (left <= 0) left += SecondaryControlMoves;
  MovesToTimeControl = left;
  printf("NOTICE: %d moves to next time control\n", MovesToTimeControl);
  fflush(stdout);
}
