// How a node hands its principal variation to its parent.
#pragma once

#include "board/board.h"
#include "search/search_globals.h"

// Variation sources.
constexpr uint8_t kVariationSearched = 0;
constexpr uint8_t kVariationHashHit = 1;
constexpr uint8_t kVariationTablebase = 2;

// The node at ply ended with a value known without search: level ply - 1
// holds only the move that led here.
inline void EndVariationAtParent(SearchBlock* tree, int ply, uint8_t source) {
  VariationPath& up = tree->pv[ply - 1];
  up.moves[ply - 1] = tree->current_move[ply - 1];
  up.length = static_cast<uint8_t>(ply - 1);
  up.source = source;
  up.depth = static_cast<uint8_t>(CurrentIteration);
}

// Level ply - 1 := the move that led here followed by level ply's line; a
// level that does not reach ply gives an empty continuation.
inline void BackUpVariation(SearchBlock* tree, int ply) {
  const VariationPath& down = tree->pv[ply];
  VariationPath& up = tree->pv[ply - 1];
  if (down.length >= ply) {
    for (int i = ply; i <= down.length; i++) up.moves[i] = down.moves[i];
    up.length = down.length;
  } else {
    up.length = static_cast<uint8_t>(ply - 1);
  }
  up.source = down.source;
  up.depth = down.depth;
  up.moves[ply - 1] = tree->current_move[ply - 1];
}
