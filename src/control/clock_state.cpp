/*
 * Gives the shared clock settings their starting values: 60 moves in 180000 centiseconds (30
 * minutes), then 30 moves in 90000 (15 minutes), with no increment, sudden death or fixed time per
 * move.
 */
#include "control/clock_state.h"

int EngineClock = 180000;
int OpponentClock = 180000;
int SearchTargetTime = 100;
int PrimaryControlMoves = 60;
int PrimaryControlTime = 180000;
int SecondaryControlMoves = 30;
int SecondaryControlTime = 90000;
int MovesToTimeControl = 60;
int TimeIncrement = 0;
int SuddenDeathState = 0;
int OperatorTime = 0;
int SurplusThreshold = 0;
int TimeUsagePercent = 0;
int TimebookFactor = 0;
int TimebookSpan = 0;
int FixedMoveTime = 0;
int EndOnTimeForfeit = 0;
int AdaptiveNps = 0;
uint64_t AdaptiveHashMin = 0, AdaptiveHashMax = 0;
uint64_t AdaptivePawnHashMin = 0, AdaptivePawnHashMax = 0;
uint32_t OpponentThinkStart = 0;
uint32_t MoveArrivalTime = 0;
int OpponentTimeUsed = 0;
int EngineTimeUsed = 0;
