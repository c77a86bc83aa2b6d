// The steps of one move that the node search, the split points and the root
// share: the child search, the free passed-pawn test, the pruning decision
// and the searches of a made move with their re-searches.
#pragma once

#include "board/board.h"
#include "board/score.h"
#include "board/tables.h"
#include "search/node_search.h"
#include "search/quiescence.h"
#include "search/search_settings.h"
#include "search/stop_flags.h"

// The child of the move just made at ply, at child_depth (quiescence below 1).
inline int SearchChild(SearchBlock* tree, int alpha, int beta, int wtm, int child_depth, int ply) {
  if (child_depth < 1) return -CaptureSearchWithChecks(tree, -beta, -alpha, 1 - wtm, ply + 1);
  return -SearchNodeAlphaBeta(tree, -beta, -alpha, 1 - wtm, child_depth, ply + 1, 1);
}

// A pawn push that leaves no enemy pawn ahead on its own or the neighbouring
// files: never reduced.
inline bool IsFreePawnPush(const SearchBlock* tree, MoveCode move, int wtm) {
  return MovePiece(move) == kPawn && !(PassedPawnMask[wtm][MoveTo(move)] & tree->position.bitboards[1 - wtm][kPawn]);
}

// What futility, extended futility and razoring make of a move.
enum class Pruning {
  kNone,
  kToQuiescence,  // futility or extended futility: the child is a quiescence node
  kRazor,         // one ply less
};

// The pruning decision for the move just made at ply with extension ext
// (after the node's first move only).
inline Pruning DecidePruning(const SearchBlock* tree, int alpha, int wtm, int depth, int ply, int ext) {
  // The root never prunes, nor does a root split; neither do checks and
  // extended moves, nor mate-score windows.
  if (ply <= 1 || ext > 0 || tree->in_check[ply] || tree->in_check[ply + 1] ||
      (alpha > 0 ? alpha : -alpha) > kFutilityAlphaLimit || depth > 4)
    return Pruning::kNone;
  const int material = wtm ? tree->position.material_evaluation : -tree->position.material_evaluation;
  if (depth == 2 && alpha >= material + FutilityMargin) return Pruning::kToQuiescence;
  if (depth == 3 && alpha >= material + ExtendedFutilityMargin) return Pruning::kToQuiescence;
  if (depth == 4 && alpha >= material + RazoringMargin) return Pruning::kRazor;
  return Pruning::kNone;
}

// Which moves whose null-window search beat alpha get a second null-window
// search at the full depth before the window is widened.
enum class ReSearchRule {
  kReduced,           // node search: a reduced move (ext < 0)
  kReducedOrRazored,  // split point: a razored move as well (adjust < -1)
};

// Searches the move just made at ply (legal, extension ext decided): the
// first move of a node with the full window, a later one pruned or with the
// null window first. Returns its value for the side to move at ply;
// meaningless once the search is abandoned, which the caller checks.
inline int SearchMadeMove(SearchBlock* tree, int alpha, int beta, int wtm, int depth, int ply, int ext, bool first,
                          ReSearchRule rule) {
  int adjust = ext - 1;
  const Pruning pruning = first ? Pruning::kNone : DecidePruning(tree, alpha, wtm, depth, ply, ext);
  if (pruning == Pruning::kRazor) adjust -= 1;
  const int child_depth = pruning == Pruning::kToQuiescence ? 0 : depth + adjust;
  const int c = first ? beta : alpha + 1;
  int v = SearchChild(tree, alpha, c, wtm, child_depth, ply);
  // Only a move that had a search of its own is searched again.
  const bool shortened = rule == ReSearchRule::kReduced ? ext < 0 : adjust < -1;
  if (v > alpha && shortened && child_depth >= 1 && !SearchIsAbandoned(tree))
    v = SearchChild(tree, alpha, c, wtm, depth - 1, ply);
  if (SearchIsAbandoned(tree)) return v;
  // Reductions and razoring are undone, extensions kept.
  if (!first && v > alpha && v < beta)
    v = SearchChild(tree, alpha, beta, wtm, depth + (adjust > -1 ? adjust : -1), ply);
  return v;
}
