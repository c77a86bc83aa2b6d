#include "board/make_move.h"

#include <cstring>

namespace {
// A search adds at most one key per side every two plies (plies 0..66), so
// keeping this many at the root leaves room for any search.
constexpr int kRepKeepAtRoot = kRepListSize - 40;
}  // namespace

void PlayMoveAtRoot(SearchBlock* tree, MoveCode move, int wtm) {
  PlayMove(tree, 0, move, wtm);
  if (tree->ply_state[1].fifty_moves == 0) tree->rep_index[0] = tree->rep_index[1] = 0;
  for (int side = 0; side < 2; side++) {
    if (tree->ply_state[1].castle[side] < 0) tree->ply_state[1].castle[side] = 0;
    // A long game keeps only its newest keys: older positions lie beyond the
    // fifty-move horizon.
    const int n = tree->rep_index[side];
    if (n > kRepKeepAtRoot) {
      memmove(tree->rep_list[side], tree->rep_list[side] + (n - kRepKeepAtRoot),
              kRepKeepAtRoot * sizeof(tree->rep_list[side][0]));
      tree->rep_index[side] = kRepKeepAtRoot;
    }
  }
  tree->ply_state[0] = tree->ply_state[1];
}
