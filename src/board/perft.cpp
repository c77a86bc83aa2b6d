#include "board/perft.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "control/game_state.h"
#include "control/interpreter.h"
#include "control/output.h"

uint64_t PerftLeafCount = 0;

namespace {

// Every ply's moves share the record's move list; no position has more than
// 256 pseudo-legal moves, so this many plies always fit.
constexpr int kMaxPerftDepth = kMoveListSize / 256;

clock_t WaitForClockTick() {
  const clock_t before = clock();
  clock_t now;
  while ((now = clock()) == before) {
  }
  return now;
}

float SecondsSince(clock_t start) { return static_cast<float>(clock() - start) / 1000000.0f; }

int RatePerSecond(long long moves, float seconds) {
  if (seconds <= 0.0f) return 0;
  const double rate = static_cast<double>(moves) / seconds;
  return rate >= INT_MAX ? INT_MAX : static_cast<int>(rate);
}

int ArgumentAsInt(const char* word) {
  const long value = strtol(word, nullptr, 10);
  return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

}  // namespace

namespace {

// The side is fixed for a whole node, so the makes and take-backs below use the
// side's own copy with no test of wtm per move.
template <int wtm>
void CountLeavesOf(SearchBlock* tree, int ply, int depth) {
  MoveCode* const first = tree->last[ply - 1];
  MoveCode* end = GenCaptureMoves(tree, ply, wtm, first);
  for (MoveCode* m = first; m < end; m++)
    if (MoveCaptured(*m) == kKing) {
      // The move that led here left its own king en prise.
      tree->last[ply] = end;
      return;
    }
  tree->last[ply] = end = GenQuietMoves(tree, ply, wtm, end);
  if (depth == 1) {
    // Counted locally: the global would be written back after every move.
    uint64_t leaves = 0;
    for (MoveCode* m = first; m < end; m++) {
      // One read of the move: the board's byte stores may alias the list, and
      // a second read would decode the move a second time.
      const MoveCode move = *m;
      PlayMoveOf<wtm>(tree, ply, move);
      leaves += !IsSquareAttackedBy(tree, tree->position.king_square[wtm], 1 - wtm);
      TakeBackMoveOf<wtm>(tree, ply, move);
    }
    PerftLeafCount += leaves;
    return;
  }
  for (MoveCode* m = first; m < end; m++) {
    const MoveCode move = *m;
    PlayMoveOf<wtm>(tree, ply, move);
    CountLeavesOf<1 - wtm>(tree, ply + 1, depth - 1);
    TakeBackMoveOf<wtm>(tree, ply, move);
  }
}

}  // namespace

void PerftCountLeaves(SearchBlock* tree, int ply, int depth, int wtm) {
  if (wtm)
    CountLeavesOf<kWhite>(tree, ply, depth);
  else
    CountLeavesOf<kBlack>(tree, ply, depth);
}

int PerftCommand(SearchBlock* tree) {
  if (EngineIsBusy()) return kRefusedBusy;
  const clock_t start = WaitForClockTick();
  if (CommandWordCount < 2) {
    printf("usage:  perftest <depth>\n");
    return kHandled;
  }
  tree->ply_state[1] = tree->ply_state[0];
  tree->last[0] = tree->move_list;
  const int depth = ArgumentAsInt(CommandWords[1]);
  if (depth < 1 || depth > kMaxPerftDepth) {
    PrintMasked(128, "usage:  perft <maxply>\n");
    return kHandled;
  }
  PerftLeafCount = 0;
  PerftCountLeaves(tree, 1, depth, wtm);
  printf("total moves=%llu  time=%.2f\n", static_cast<unsigned long long>(PerftLeafCount),
         static_cast<double>(SecondsSince(start)));
  fflush(stdout);
  return kHandled;
}

int PerfCommand(SearchBlock* tree) {
  if (EngineIsBusy()) return kRefusedBusy;
  constexpr int kRepeats = 4000000;
  tree->last[0] = tree->move_list;
  MoveCode* const first = tree->last[0];
  MoveCode* end = first;

  clock_t start = WaitForClockTick();
  for (int i = 0; i < kRepeats; i++) {
    end = GenCaptureMoves(tree, 0, wtm, first);
    end = GenQuietMoves(tree, 0, wtm, end);
  }
  float seconds = SecondsSince(start);
  const long long generated = static_cast<long long>(end - first) * kRepeats;
  printf("generated %lld moves, time=%.2f seconds\n", generated, static_cast<double>(seconds));
  printf("generated %d moves per second\n", RatePerSecond(generated, seconds));

  start = WaitForClockTick();
  for (int i = 0; i < kRepeats; i++) {
    end = GenCaptureMoves(tree, 0, wtm, first);
    end = GenQuietMoves(tree, 0, wtm, end);
    for (MoveCode* m = first; m < end; m++) {
      PlayMove(tree, 0, *m, wtm);
      TakeBackMove(tree, 0, *m, wtm);
    }
  }
  seconds = SecondsSince(start);
  printf("generated/made/unmade %lld moves, time=%.2f seconds\n", generated, static_cast<double>(seconds));
  printf("generated/made/unmade %d moves per second\n", RatePerSecond(generated, seconds));
  fflush(stdout);
  return kHandled;
}

int DebugCommand(SearchBlock* tree) {
  // It writes block 0's move list, which a running search is using.
  if (EngineIsBusy()) return kRefusedBusy;
  // The moves are named at ply 1, which must hold the root's state.
  tree->ply_state[1] = tree->ply_state[0];
  tree->last[0] = tree->move_list;
  MoveCode* const first = tree->last[0];
  tree->last[1] = GenCheckingMoves(tree, 1, wtm, first);
  for (MoveCode* m = first; m < tree->last[1]; m++) printf("%s\n", MoveToShortAlgebraic(tree, *m, 1, wtm));
  fflush(stdout);
  return kHandled;
}
