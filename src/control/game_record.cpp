/*
 * Defines the shared state of the current game, with small resets that forget a prediction or
 * clear search leftovers.
 */
#include "control/game_record.h"

#include <cstdio>
#include <cstring>

int MoveNumber = 1;
int GameOverFlag = 0;
int MovesOutOfBook = 0;
int AnnouncedMateScore = 0;
MoveCode ponder_move = 0;
VariationPath SavedPrincipalVariation;
char SetupText[256];
MoveCode LastMovePlayed = 0;
int PredictedMoveCount = 0;
SearchBlock* block0 = nullptr;
void ResetKillersAndRepetitionList() {
  // Does nothing until block0 has been set, so it may be called before the search record exists.
  if (!block0) return;
  memset(block0->killers, 0, sizeof(block0->killers));
  memset(block0->rep_list, 0, sizeof(block0->rep_list));
  block0->rep_index[0] = block0->rep_index[1] = 0;
}
char HintText[32] = "none";
void ForgetHint() { snprintf(HintText, sizeof(HintText), "none"); }
void ForgetPonderMove() {
  ponder_move = 0;
  ForgetHint();
}
// Setting length and depth to zero is what empties the variation; its old moves stay in the array.
void ClearPrediction() {
  ForgetPonderMove();
  SavedPrincipalVariation.length = 0;
  SavedPrincipalVariation.depth = 0;
}
char BookMoveText[32] = "";
int MovePlayedInGame = 0;
char ResultText[128] = "*";
BoardState DisplayBoardCopy;
