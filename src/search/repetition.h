// The draw-by-rule test of the node and quiescence searches.
#pragma once

#include "board/attacks.h"
#include "board/board.h"
#include "board/make_move.h"
#include "board/movegen.h"

// With the fifty-move counter run out, a mate on the last move still counts:
// a side in check must have a legal evasion for the draw to stand.
inline int FiftyMoveDrawStands(SearchBlock* tree, int ply, int wtm) {
  if (!KingInCheck(tree, wtm)) return 1;
  MoveCode* const start = tree->last[ply - 1];
  MoveCode* const end = GenEvasionMoves(tree, ply, wtm, start);
  for (MoveCode* m = start; m < end; m++) {
    const MoveCode move = *m;
    PlayMove(tree, ply, move, wtm);
    const int legal = !KingInCheck(tree, wtm);
    TakeBackMove(tree, ply, move, wtm);
    if (legal) return 1;
  }
  return 0;
}

// 1 when the fifty-move counter at ply is past 99 or the position repeats one
// that wtm had to move in since the last irreversible move. Only the newest
// (counter + 1) / 2 keys can match, and the scan never runs past the list's
// first entry.
inline int IsDrawByRule(SearchBlock* tree, int ply, int wtm) {
  const int fifty = tree->ply_state[ply].fifty_moves;
  if (fifty > 99) return FiftyMoveDrawStands(tree, ply, wtm);
  const uint64_t key = tree->position.hash_key;
  const uint64_t* list = tree->rep_list[wtm];
  int i = tree->rep_index[wtm] - 1;
  int stop = i - (fifty + 1) / 2;
  if (stop < -1) stop = -1;
  for (; i > stop; i--)
    if (list[i] == key) return 1;
  return 0;
}
