// Clocks, time controls and the time allotment settings (centiseconds),
// applied by the search's time rules.
#pragma once

#include <cstdint>

extern int EngineClock;            // centiseconds
extern int OpponentClock;          // centiseconds
extern int SearchTargetTime;       // centiseconds
extern int PrimaryControlMoves;    // default 60 (1000 in sudden death)
extern int PrimaryControlTime;     // default 180000
extern int SecondaryControlMoves;  // default 30
extern int SecondaryControlTime;   // default 90000
extern int MovesToTimeControl;     // engine moves left to the next control
extern int TimeIncrement;
// Values of SuddenDeathState.
enum SuddenDeathCode : int {
  kNoSuddenDeath = 0,     // moves/time controls only
  kSuddenDeathNow = 1,    // the current control is sudden death
  kSuddenDeathLater = 2,  // sudden death after the first control
};
extern int SuddenDeathState;  // a SuddenDeathCode value
extern int OperatorTime;      // reserved per move
extern int SurplusThreshold;
extern int TimeUsagePercent;  // -50..50
extern int TimebookFactor;    // 0..500
extern int TimebookSpan;      // 0..30
extern int FixedMoveTime;     // 0 none
extern int EndOnTimeForfeit;  // `flag`: claim the game when the opponent's clock runs out
// `adaptive`: expected speed and the size ranges `level` sizes the hash tables in.
extern int AdaptiveNps;                                    // 0 switches the sizing off
extern uint64_t AdaptiveHashMin, AdaptiveHashMax;          // bytes
extern uint64_t AdaptivePawnHashMin, AdaptivePawnHashMax;  // bytes
extern uint32_t OpponentThinkStart;
extern uint32_t MoveArrivalTime;
extern int OpponentTimeUsed;
extern int EngineTimeUsed;
