#include "control/game_commands.h"

#include <cstdio>
#include <cstring>

#include "control/game_state.h"

void SwitchSideViaPass() {
  const int k = 2 * MoveNumber - wtm - 1;
  if (k > 0 && GameHistoryFile) {
    char token[16] = "";
    if (fseek(GameHistoryFile, 10L * (k - 1), SEEK_SET) == 0 && fscanf(GameHistoryFile, "%15s", token) == 1 &&
        strcmp(token, "pass") == 0) {
      // The previous half-move was itself a switch: step back over it.
      if (wtm) MoveNumber--;
      wtm = !wtm;
      return;
    }
  }
  if (GameHistoryFile && k >= 0) {
    fseek(GameHistoryFile, 10L * k, SEEK_SET);
    fprintf(GameHistoryFile, "%9s\n", "pass");
    fflush(GameHistoryFile);
  }
  if (!wtm) MoveNumber++;
  wtm = !wtm;
}
