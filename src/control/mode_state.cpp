/*
 * Defines the engine-wide mode and busy flags; only PonderEnabled starts out set.
 */
#include "control/mode_state.h"

int XboardMode = 0;
int IcsMode = 0;
int AnalyzeMode = 0;
int BatchMode = 0;
int ThinkingFlag = 0;
int PonderingFlag = 0;
int PuzzlingFlag = 0;
int PonderEnabled = 1;
int AnnotatingFlag = 0;
int PostMode = 0;
int TournamentMode = 0;
int ForceMode = 0;
