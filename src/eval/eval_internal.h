// Small helpers shared by the evaluation's source files.
#pragma once

#include <cstdint>

#include "board/board.h"

namespace eval_detail {

inline int Absolute(int x) { return x < 0 ? -x : x; }

// King-move distance between two squares.
inline int Distance(int a, int b) {
  const int df = Absolute((a & 7) - (b & 7));
  const int dr = Absolute((a >> 3) - (b >> 3));
  return df > dr ? df : dr;
}

// Rank index from side's point of view (0 = its first rank).
inline int RelativeRank(int side, int rank) { return side ? rank : 7 - rank; }

// +1 for White, -1 for Black.
inline int SideSign(int side) { return side ? 1 : -1; }

inline void AddScore(SearchBlock* tree, int side, int mg, int eg) {
  if (side) {
    tree->score_mg += mg;
    tree->score_eg += eg;
  } else {
    tree->score_mg -= mg;
    tree->score_eg -= eg;
  }
}

inline int Pieces(const SearchBlock* tree, int side) { return tree->position.counts[side][0]; }
inline int Count(const SearchBlock* tree, int side, int type) { return tree->position.counts[side][type]; }

}  // namespace eval_detail
