// Time allotment, the stop test of a running search, clock charging and the
// program's wall clock. All clock readings are unsigned 32-bit centiseconds;
// differences of readings are taken in the same type, so they stay right when
// the counter wraps.
#pragma once

#include <cstdint>

struct SearchBlock;

// Seconds x 100 + microseconds / 10000 of the time of day, cut to 32 bits.
// Reads through WallClockReader (search_globals.h), which tests replace.
uint32_t WallClockCentiseconds();
// The system clock itself.
uint32_t SystemWallClockCentiseconds();

// Centiseconds of the engine's clock the allotment keeps for what follows the
// search's stop: the last poll interval, the threads' unwinding and the move's
// way to the interface.
constexpr int kClockReserve = 5;

// What a search's time is allotted for.
enum TimeKind : int {
  kTimeNormal = 1,      // the game loop, analysis, test suites, bench
  kTimePonderMove = 2,  // the short search for a move to ponder on
  kTimeAnnotate = 4,    // the annotator (allotted as a normal search)
};

// kind: a TimeKind; anything but kTimePonderMove is a normal search. Sets
// SearchTargetTime and SearchAbsoluteTimeLimit.
void AllotSearchTime(int kind);

// 1 to stop the running search, else 0. root_move_boundary is 1 between two
// root moves, 0 inside the tree.
int SearchTimeIsUp(SearchBlock* tree, int root_move_boundary);

// side 0 charges the engine's clock, any other value the opponent's.
void ChargeClockForMove(int used, int side);
