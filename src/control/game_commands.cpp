#include "control/game_commands.h"

#include <cstdio>
#include <cstring>

#include "control/game_files.h"
#include "control/game_state.h"

void SwitchSideViaPass() {
  const int k = 2 * MoveNumber - wtm - 1;
  if (k > 0 && GameHistoryFile) {
    char token[16];
    if (ReadGameHistoryRecord(k - 1, token, sizeof(token)) && strcmp(token, "pass") == 0) {
      // The previous half-move was itself a switch: step back over it.
      if (wtm) MoveNumber--;
      wtm = !wtm;
      return;
    }
  }
  WriteGameHistoryRecord(k, "pass");
  if (!wtm) MoveNumber++;
  wtm = !wtm;
}
