#include "control/material_draw.h"

#include "board/game_side.h"
#include "search/search_globals.h"

int MaterialDrawStatus(SearchBlock* tree, int value) {
  const BoardState& p = tree->position;
  if (p.counts[kWhite][kPawn] || p.counts[kBlack][kPawn]) return 0;
  if (value != DrawScoreBySide[GameWtm]) return 0;
  // Only a position where no sequence of legal moves can mate is claimed;
  // the material below that cannot force a mate is drawish, not drawn.
  if (MateIsImpossible(p)) return 2;
  const int w = p.counts[kWhite][0], b = p.counts[kBlack][0];
  if (w < 5 && b < 5) return 1;
  if (w == 5 || w > 6 || b == 5 || b > 6) return 0;
  if (w == 6 && p.counts[kWhite][kBishop] == 0 && p.material_evaluation > 0) return 1;
  if (b == 6 && p.counts[kBlack][kBishop] == 0 && p.material_evaluation < 0) return 1;
  return w == b ? 1 : 0;
}
