#include "search/node_search.h"

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/score.h"
#include "control/input.h"
#include "egtb/egtb.h"
#include "search/move_loop.h"
#include "search/move_picker.h"
#include "search/node_count.h"
#include "search/quiescence.h"
#include "search/repetition.h"
#include "search/search_globals.h"
#include "search/search_settings.h"
#include "search/smp.h"
#include "search/stop_flags.h"
#include "search/time_control.h"
#include "search/transposition.h"
#include "search/variation.h"

namespace {

// Main thread only, when CountNode says the check is due: input and clock.
// Returns true when the time is up (the search is then abandoned).
inline bool PollInputAndClock(SearchBlock* tree, int ply) {
  TimeCheckCountdown = TimeCheckInterval;
  if (InputDuringSearchHandler && InputIsPending()) InputDuringSearchHandler(ply);
  if (!SearchTimeIsUp(tree, 0)) return false;
  RaiseTimeStop();
  return true;
}

// A fail high at ply with move: killer, table entry, statistics.
inline void RecordFailHigh(SearchBlock* tree, int ply, int wtm, int depth, MoveCode move, int value, bool first) {
  RecordKillerMove(tree, ply, move);
  StoreTranspositionSlot(tree, ply, depth, wtm, LOWER, value);
  tree->FailHighCount++;
  if (first) tree->FailHighFirstCount++;
}

// Step 10j of the move loop: the remaining moves go to idle threads when the
// node is deep enough. Returns 0 when no split took place (go on picking),
// else 1 with *value the split's result (or 0 after an abort, *aborted set).
inline int TrySplit(SearchBlock* tree, int alpha, int beta, int wtm, int depth, int ply, int searched, int* value,
                    bool* aborted) {
  if (SharedLoad(IdleWorkerCount) <= 0 || searched <= 0 || depth < (ply + depth) * SharedLoad(SmpMinimumDepth) / 100)
    return 0;
  tree->alpha = alpha;
  tree->beta = beta;
  tree->value = alpha;
  tree->side = wtm;
  tree->depth = depth;
  SharedStore(tree->ply, ply);  // read by the split-tree display
  if (!SplitSearchAmongThreads(tree)) return 0;
  if (SearchIsAbandoned(tree)) {
    *aborted = true;
    return 1;
  }
  if (tree->thread_id == 0 && InputDuringSearchHandler && InputIsPending()) InputDuringSearchHandler(ply);
  *value = tree->split_value;
  return 1;
}

}  // namespace

void RecordKillerMove(SearchBlock* tree, int ply, int move) {
  if (MoveIsTactical(move)) return;
  KillerPair& pair = tree->killers[ply];
  if (pair.move1 == move) return;
  pair.move2 = pair.move1;
  pair.move1 = move;
}

int DrawByRuleAtPly(SearchBlock* tree, int ply, int wtm) {
  if (tree->ply_state[ply].fifty_moves > 99) return 2;
  const uint64_t key = tree->position.hash_key;
  int seen = 0;
  for (int i = 0; i < tree->rep_index[wtm]; i++)
    if (tree->rep_list[wtm][i] == key) seen++;
  return seen == 2 ? 1 : 0;
}

int PositionRepeatsOrFifty(SearchBlock* tree, int /*ply*/, int wtm) {
  if (tree->ply_state[2].fifty_moves > 99) return 1;
  const uint64_t key = tree->position.hash_key;
  for (int i = 0; i < tree->rep_index[wtm]; i++)
    if (tree->rep_list[wtm][i] == key) return 1;
  return 0;
}

int DecideExtensionOrReduction(SearchBlock* tree, int wtm, int ply, int depth) {
  if (KingInCheck(tree, 1 - wtm)) {
    tree->in_check[ply + 1] = 1;
    tree->CheckExtensionCount++;
    return CheckExtension;
  }
  tree->in_check[ply + 1] = 0;
  if (tree->picked_phase[ply] != kPhaseRemainingMoves) return 0;
  tree->ReduceCandidateCount++;
  if (depth - LmrReduction > LmrMinDistanceToFrontier && !tree->in_check[ply] &&
      !MoveIsTactical(tree->current_move[ply]) && !IsFreePawnPush(tree, tree->current_move[ply], wtm)) {
    tree->ReductionCount++;
    return -LmrReduction;
  }
  return 0;
}

int SearchNodeAlphaBeta(SearchBlock* tree, int alpha, int beta, int wtm, int depth, int ply, int do_null) {
  // Steps 1-2: count the node, then input and clock when they are due.
  if (CountNode(tree, ClockPoll::kCountDown) && PollInputAndClock(tree, ply)) return 0;
  // Step 3: ply limit.
  if (ply >= kMaxPly) return beta;

  // Step 4: draw by rule.
  if (IsDrawByRule(tree, ply, wtm)) {
    const int value = DrawScoreBySide[wtm];
    if (value < beta) EndVariationAtParent(tree, ply, kVariationSearched);
    return value;
  }

  // Step 5: transposition table.
  switch (ProbeTranspositionTable(tree, ply, depth, wtm, &alpha, beta)) {
    case kProbeFailHigh:
      return beta;
    case kProbeFailLow:
      return alpha;
    case kProbeExact:
      if (alpha < beta) EndVariationAtParent(tree, ply, kVariationHashHit);
      return alpha;
    case kProbeTablebase:
      if (alpha < beta) EndVariationAtParent(tree, ply, kVariationTablebase);
      return alpha;
    case kProbeNullUseless:
      do_null = 0;
      break;
    case kProbeNothing:
      break;
  }

  // Step 6: tablebases.
  const PlyState& state = tree->ply_state[ply];
  if (ply <= CurrentIteration && tree->position.TotalAllPieces <= EgtbSearchPieceLimit && state.castle[0] <= 0 &&
      state.castle[1] <= 0 && (MoveIsTactical(tree->current_move[ply - 1]) || ply < 3)) {
    tree->EgtbProbeCount++;
    int score;
    if (ProbeEgtbScore(tree, ply, wtm, &score)) {
      tree->EgtbHitCount++;
      if (score > kMateBound) {
        score += 1 - ply;
      } else if (score < -kMateBound) {
        score += ply;
      } else if (score == DrawScoreBySide[wtm]) {
        // A drawn ending is still better for the side with more material.
        const int material = wtm ? tree->position.material_evaluation : -tree->position.material_evaluation;
        if (material > 0) score += 1;
        if (material < 0) score -= 1;
      }
      if (score < beta) EndVariationAtParent(tree, ply, kVariationTablebase);
      tree->pv[ply].length = 0;
      StoreTranspositionSlot(tree, ply, kTablebaseDraft, wtm, EXACT, score);
      return score;
    }
  }

  // Step 7: the ply's flags and move list.
  const int in_check = tree->in_check[ply];
  tree->in_check[ply + 1] = 0;
  tree->last[ply] = tree->last[ply - 1];

  // Step 8: null move. Let the opponent move twice; if that still fails high the
  // node is not worth a full search.
  const int pieces = tree->position.counts[wtm][0];
  if (do_null && alpha == beta - 1 && !in_check && pieces != 0 && (pieces > 9 || depth < 7)) {
    tree->current_move[ply] = 0;
    tree->picked_phase[ply] = 0;
    PlyState& next = tree->ply_state[ply + 1];
    next = tree->ply_state[ply];
    next.fifty_moves = 0;
    const uint64_t saved_key = tree->position.hash_key;
    if (next.enpassant_target) {
      tree->position.hash_key ^= EnPassantKeys[next.enpassant_target];
      next.enpassant_target = 0;
    }
    int v;
    if (depth - NullMoveReduction < 2)
      v = -CaptureSearchWithChecks(tree, -beta, -beta + 1, 1 - wtm, ply + 1);
    else
      v = -SearchNodeAlphaBeta(tree, -beta, -beta + 1, 1 - wtm, depth - NullMoveReduction - 1, ply + 1, 0);
    tree->position.hash_key = saved_key;
    if (SearchIsAbandoned(tree)) return 0;
    if (v >= beta) {
      StoreTranspositionSlot(tree, ply, depth, wtm, LOWER, v);
      return v;
    }
  }

  // Step 9: internal iterative deepening on principal-variation nodes without a
  // hash move: a shallower search of the same node supplies one.
  tree->next_status[ply].phase = kPhaseHashMove;
  const bool root_window = (ply & 1) ? (alpha == RootWindowLow && beta == RootWindowHigh)
                                     : (alpha == -RootWindowHigh && beta == -RootWindowLow);
  if (!tree->hash_move[ply] && do_null && depth > 2 && root_window) {
    tree->current_move[ply] = 0;
    int v = SearchNodeAlphaBeta(tree, alpha, beta, wtm, depth - 2, ply, 1);
    if (SearchIsAbandoned(tree)) return 0;
    if (v <= alpha) {
      v = SearchNodeAlphaBeta(tree, -kInfinity, beta, wtm, depth - 2, ply, 1);
      if (SearchIsAbandoned(tree)) return 0;
    }
    if (v < beta) {
      if (tree->pv[ply - 1].length >= ply) tree->hash_move[ply] = tree->pv[ply - 1].moves[ply];
    } else {
      tree->hash_move[ply] = tree->current_move[ply];
    }
    tree->last[ply] = tree->last[ply - 1];
    tree->next_status[ply].phase = kPhaseHashMove;
  }

  // Step 10: the moves.
  const int original_alpha = alpha;
  int searched = 0;
  for (;;) {
    // Step 10a-c: pick, make, reject an illegal move.
    const int phase = in_check ? PickNextEvasionByPhase(tree, ply, wtm) : PickNextMoveByPhase(tree, ply, wtm);
    if (!phase) break;
    tree->picked_phase[ply] = static_cast<uint8_t>(phase);
    const MoveCode move = tree->current_move[ply];
    PlayMove(tree, ply, move, wtm);
    // Out of check the evasion generator is trusted except for the rare
    // illegal move it lets through; those are rejected here as well.
    if (KingInCheck(tree, wtm)) {
      CountNode(tree, ClockPoll::kSkip);
      TakeBackMove(tree, ply, move, wtm);
    } else {
      // Step 10d-f: extension or reduction, pruning, the child searches.
      const int ext = DecideExtensionOrReduction(tree, wtm, ply, depth);
      int v = SearchMadeMove(tree, alpha, beta, wtm, depth, ply, ext, searched == 0, ReSearchRule::kReduced);
      // Step 10g: abort.
      if (SearchIsAbandoned(tree)) {
        TakeBackMove(tree, ply, move, wtm);
        return 0;
      }
      // Step 10h: a fail high ends the node, a better value raises alpha.
      if (v > alpha) {
        if (v >= beta) {
          TakeBackMove(tree, ply, move, wtm);
          RecordFailHigh(tree, ply, wtm, depth, move, v, searched == 0);
          return v;
        }
        alpha = v;
      }
      // Step 10i.
      searched++;
      TakeBackMove(tree, ply, move, wtm);
    }
    // Step 10j: split. With the main thread alone IdleWorkerCount stays 0.
    int split_value = 0;
    bool aborted = false;
    if (TrySplit(tree, alpha, beta, wtm, depth, ply, searched, &split_value, &aborted)) {
      if (aborted) return 0;
      if (split_value <= alpha) continue;
      if (split_value >= beta) {
        RecordKillerMove(tree, ply, tree->current_move[ply]);
        StoreTranspositionSlot(tree, ply, depth, wtm, LOWER, split_value);
        tree->FailHighCount++;
        return split_value;
      }
      alpha = split_value;
      break;
    }
  }

  // Step 11: no legal move, mate or stalemate.
  if (searched == 0) {
    const int value = in_check ? -MateIn(ply) : DrawScoreBySide[wtm];
    if (alpha <= value && value < beta) EndVariationAtParent(tree, ply, kVariationSearched);
    return value;
  }

  // Step 12: end of node.
  if (alpha == original_alpha) {
    StoreTranspositionSlot(tree, ply, depth, wtm, UPPER, alpha);
  } else {
    BackUpVariation(tree, ply);
    if (tree->pv[ply].length >= ply) RecordKillerMove(tree, ply, tree->pv[ply].moves[ply]);
    StoreTranspositionSlot(tree, ply, depth, wtm, EXACT, alpha);
  }
  return alpha;
}
