#include "control/game_commands.h"

#include <cstdio>
#include "board/game_side.h"
#include "control/file_state.h"
#include "control/game_record.h"

#include "control/game_history.h"

void SwitchSideViaPass() {
  const int k = 2 * MoveNumber - GameWtm - 1;
  if (k > 0 && GameHistoryFile) {
    if (IsPassRecord(k - 1)) {
      // The previous half-move was itself a switch: step back over it.
      if (GameWtm) MoveNumber--;
      GameWtm = !GameWtm;
      return;
    }
  }
  WriteGameHistoryRecord(k, "pass");
  if (!GameWtm) MoveNumber++;
  GameWtm = !GameWtm;
}
