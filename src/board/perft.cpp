#include "board/perft.h"

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/perft_leaf.h"

uint64_t PerftLeafCount = 0;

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
    const LeafGuard guard = PrepareLeafGuard<wtm>(tree);
    uint64_t leaves = 0;
    // One read of each move: a make's byte stores may alias the list, and a
    // second read would decode the move a second time.
    for (MoveCode* m = first; m < end; m++) leaves += LeafMoveIsLegal<wtm>(tree, ply, guard, *m);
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
