/*
 * Runs three console commands that call the move generator directly on the current position and
 * print to standard output. Two of them time their work: they wait for a fresh clock tick, do the
 * work, then take the elapsed processor time. All three reset the start of the move list in the
 * search block before generating into it.
 */
#include "control/perft_commands.h"

#include <climits>
#include <cstdio>
#include <ctime>

#include "board/game_side.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/perft.h"
#include "control/input_state.h"
#include "control/integer_argument.h"
#include "control/output.h"

namespace {

// Starting on a fresh tick keeps a partly elapsed one out of the measurement. The busy loop itself
// uses processor time, which is what makes clock() advance.
clock_t WaitForClockTick() {
  const clock_t before = clock();
  clock_t now;
  while ((now = clock()) == before) {
  }
  return now;
}

// The divisor is the POSIX value of CLOCKS_PER_SEC; the result is processor time, not wall time.
float SecondsSince(clock_t start) { return static_cast<float>(clock() - start) / 1000000.0f; }

int RatePerSecond(long long moves, float seconds) {
  // A run too short to measure answers 0 instead of dividing by zero; a rate too large for int is
  // capped, since converting it would be undefined.
  if (seconds <= 0.0f) return 0;
  const double rate = static_cast<double>(moves) / seconds;
  return rate >= INT_MAX ? INT_MAX : static_cast<int>(rate);
}

}  // namespace

CommandResult PerftCommand(SearchBlock* tree) {
  const clock_t start = WaitForClockTick();
  if (CommandWordCount < 2) {
    printf("usage:  perftest <depth>\n");
    return kHandled;
  }
  // Counting starts at ply 1, so the root state is copied there first.
  tree->ply_state[1] = tree->ply_state[0];
  tree->last[0] = tree->move_list;
  const int depth = ReadIntegerArgument(CommandWords[1]);
  if (depth < 1 || depth > kMaxPerftDepth) {
    PrintMasked(kShowGeneral, "usage:  perft <maxply>\n");
    return kHandled;
  }
  // The result comes back through this global, so an earlier run's count must be cleared.
  PerftLeafCount = 0;
  PerftCountLeaves(tree, 1, depth, GameWtm);
  printf("total moves=%llu  time=%.2f\n", static_cast<unsigned long long>(PerftLeafCount),
         static_cast<double>(SecondsSince(start)));
  fflush(stdout);
  return kHandled;
}

CommandResult PerfCommand(SearchBlock* tree) {
  constexpr int kRepeats = 4000000;
  tree->last[0] = tree->move_list;
  MoveCode* const first = tree->last[0];
  MoveCode* end = first;

  clock_t start = WaitForClockTick();
  for (int i = 0; i < kRepeats; i++) {
    end = GenCaptureMoves(tree, 0, GameWtm, first);
    // Quiet moves go in right behind the captures, so end - first counts both kinds.
    end = GenQuietMoves(tree, 0, GameWtm, end);
  }
  float seconds = SecondsSince(start);
  const long long generated = static_cast<long long>(end - first) * kRepeats;
  printf("generated %lld moves, time=%.2f seconds\n", generated, static_cast<double>(seconds));
  printf("generated %d moves per second\n", RatePerSecond(generated, seconds));

  start = WaitForClockTick();
  for (int i = 0; i < kRepeats; i++) {
    end = GenCaptureMoves(tree, 0, GameWtm, first);
    end = GenQuietMoves(tree, 0, GameWtm, end);
    // Each move is taken back before the next is played, so every pass starts from the same
    // position and the count from the first loop still holds.
    for (MoveCode* m = first; m < end; m++) {
      PlayMove(tree, 0, *m, GameWtm);
      TakeBackMove(tree, 0, *m, GameWtm);
    }
  }
  seconds = SecondsSince(start);
  printf("generated/made/unmade %lld moves, time=%.2f seconds\n", generated, static_cast<double>(seconds));
  printf("generated/made/unmade %d moves per second\n", RatePerSecond(generated, seconds));
  fflush(stdout);
  return kHandled;
}

CommandResult DebugCommand(SearchBlock* tree) {
  // The moves are named at ply 1, which must hold the root's state.
  tree->ply_state[1] = tree->ply_state[0];
  tree->last[0] = tree->move_list;
  MoveCode* const first = tree->last[0];
  tree->last[1] = GenCheckingMoves(tree, 1, GameWtm, first);
  for (MoveCode* m = first; m < tree->last[1]; m++) printf("%s\n", MoveToShortAlgebraic(tree, *m, 1, GameWtm));
  fflush(stdout);
  return kHandled;
}
