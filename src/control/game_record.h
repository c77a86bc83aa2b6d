// The game being played: move number and result, the stored set-up text,
// the saved variation and predicted move, the game's search record (block 0).
#pragma once

#include "board/board.h"

extern int MoveNumber;
extern int GameOverFlag;
extern int MovesOutOfBook;
extern int AnnouncedMateScore;
extern MoveCode ponder_move;
extern VariationPath SavedPrincipalVariation;
extern char SetupText[256];
extern MoveCode LastMovePlayed;
extern int PredictedMoveCount;
// The game's search record (block 0).
extern SearchBlock* block0;
void ResetKillersAndRepetitionList();
extern char HintText[32];
// `hint` answers "none": the hint names no move of a position that is gone.
void ForgetHint();
// The prediction no longer fits the position: no ponder move, no hint.
void ForgetPonderMove();
// ForgetPonderMove, and the saved variation is emptied too.
void ClearPrediction();
extern char BookMoveText[32];
extern int MovePlayedInGame;
extern char ResultText[128];
extern BoardState DisplayBoardCopy;
