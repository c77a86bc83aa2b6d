#include "search/quiescence.h"

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/score.h"
#include "eval/evaluate.h"
#include "search/move_picker.h"
#include "search/move_sort.h"
#include "search/node_count.h"
#include "search/repetition.h"
#include "search/search_globals.h"
#include "search/stop_flags.h"
#include "search/variation.h"

namespace {

constexpr int kKingCaptured = -1;

// Generates the captures at ply into its list and keeps those worth
// searching, sorted best first: winning or even ones by the exchange, and any
// capture of the opponent's last piece. with_checks selects the first ply's
// sort values. Returns the count kept, or kKingCaptured when a capture takes
// the king (the move that led here was illegal).
int BuildCaptureList(SearchBlock* tree, int ply, int wtm, bool with_checks) {
  MoveCode* const start = tree->last[ply - 1];
  MoveCode* const end = GenCaptureMoves(tree, ply, wtm, start);
  const int count = static_cast<int>(end - start);
  for (int i = 0; i < count; i++)
    if (MoveCaptured(start[i]) == kKing) return kKingCaptured;
  const int enemy_pieces = tree->position.counts[1 - wtm][0];
  int32_t* values = tree->sort_value;
  int kept = 0;
  for (int i = 0; i < count; i++) {
    const MoveCode move = start[i];
    const int victim_type = MoveCaptured(move);
    const int victim = ExchangeValues[victim_type];
    const int attacker = ExchangeValues[MovePiece(move)];
    int32_t value;
    if (attacker < victim || PieceUnits[victim_type] == enemy_pieces) {
      value = with_checks ? victim : victim * 128 - attacker;
    } else {
      const int exchange = StaticExchangeScore(tree, MoveFrom(move), MoveTo(move), wtm);
      if (exchange < 0) continue;
      value = with_checks ? exchange : victim * 128 - attacker;
    }
    start[kept] = move;
    values[kept] = value;
    kept++;
  }
  SortMovesByValue(start, values, kept);
  tree->last[ply] = start + kept;
  return kept;
}

// Stand pat at ply: the variation of ply is emptied when the evaluation lies
// inside the window.
inline void EmptyOwnVariation(SearchBlock* tree, int ply) {
  VariationPath& own = tree->pv[ply];
  own.length = static_cast<uint8_t>(ply - 1);
  own.source = kVariationSearched;
  own.depth = static_cast<uint8_t>(CurrentIteration);
}

// The draw rule of the first quiescence ply and of the check replies.
inline bool ScoreDrawByRule(SearchBlock* tree, int beta, int wtm, int ply, int* value) {
  if (!IsDrawByRule(tree, ply, wtm)) return false;
  *value = DrawScoreBySide[wtm];
  if (*value < beta) EndVariationAtParent(tree, ply, kVariationSearched);
  return true;
}

// Stand pat at ply for the first and deeper plies: empties the ply's list,
// sets *stand_pat to the evaluation and *best to the value to beat. Returns
// true when the evaluation alone reaches beta (the node returns *stand_pat).
inline bool StandPatCutsOff(SearchBlock* tree, int alpha, int beta, int wtm, int ply, int* stand_pat, int* best) {
  tree->last[ply] = tree->last[ply - 1];
  *stand_pat = EvaluatePosition(tree, ply, wtm, alpha, beta);
  *best = alpha;
  if (*stand_pat <= alpha) return false;
  if (*stand_pat >= beta) return true;
  *best = *stand_pat;
  EmptyOwnVariation(tree, ply);
  return false;
}

// Whether a move is tested for leaving the mover's own king attacked: deeper
// captures are not (a king capture one ply down rejects them), the first
// ply's moves and the generator's evasions are.
enum class OwnKing { kTrusted, kTested };

// The child of a move: captures only, or every evasion when the move gives
// check (the first ply).
enum class Reply { kCaptures, kEvasionsWhenChecked };

enum class MoveResult {
  kIllegal,   // taken back unsearched
  kSearched,  // go on with the next move
  kCutOff,    // the node returns *best
  kStopped,   // the node returns 0: the search of this record is stopped
};

// Makes the current move of ply, searches its child with the window
// (-beta, -*best), takes it back and raises *best.
template <OwnKing ownKing, Reply reply>
inline MoveResult SearchMove(SearchBlock* tree, MoveCode move, int beta, int wtm, int ply, int* best) {
  PlayMove(tree, ply, move, wtm);
  if (ownKing == OwnKing::kTested && KingInCheck(tree, wtm)) {
    TakeBackMove(tree, ply, move, wtm);
    return MoveResult::kIllegal;
  }
  int v;
  if (reply == Reply::kEvasionsWhenChecked && KingInCheck(tree, 1 - wtm)) {
    tree->QuiescenceCheckCount++;
    v = -CaptureSearchInCheck(tree, -beta, -*best, 1 - wtm, ply + 1);
  } else {
    v = -CaptureSearch(tree, -beta, -*best, 1 - wtm, ply + 1);
  }
  TakeBackMove(tree, ply, move, wtm);
  if (v > *best) {
    *best = v;
    if (v >= beta) return MoveResult::kCutOff;
  }
  return RecordIsStopped(tree) ? MoveResult::kStopped : MoveResult::kSearched;
}

}  // namespace

int CaptureSearch(SearchBlock* tree, int alpha, int beta, int wtm, int ply) {
  if (ply >= kMaxPly) return beta;
  CountNode(tree, ClockPoll::kCountDown);
  int stand_pat, best;
  if (StandPatCutsOff(tree, alpha, beta, wtm, ply, &stand_pat, &best)) return stand_pat;
  const int kept = BuildCaptureList(tree, ply, wtm, false);
  if (kept == kKingCaptured) return beta;
  for (MoveCode* m = tree->last[ply - 1]; m < tree->last[ply]; m++) {
    const MoveCode move = *m;
    tree->current_move[ply] = move;
    const MoveResult result = SearchMove<OwnKing::kTrusted, Reply::kCaptures>(tree, move, beta, wtm, ply, &best);
    if (result == MoveResult::kCutOff) return best;
    if (result == MoveResult::kStopped) return 0;
  }
  if (best != alpha) BackUpVariation(tree, ply);
  return kept > 0 ? best : stand_pat;
}

int CaptureSearchWithChecks(SearchBlock* tree, int alpha, int beta, int wtm, int ply) {
  if (ply >= kMaxPly) return beta;
  CountNode(tree, ClockPoll::kSkip);
  int value;
  if (ScoreDrawByRule(tree, beta, wtm, ply, &value)) return value;
  // Past the draw exit: a node ended by the draw rule does not count down.
  CountDownToClockCheck(tree);
  int stand_pat, best;
  if (StandPatCutsOff(tree, alpha, beta, wtm, ply, &stand_pat, &best)) return stand_pat;
  if (BuildCaptureList(tree, ply, wtm, true) == kKingCaptured) return beta;

  // Captures first, then the checks that do not lose the moving piece; a move
  // that leaves the opponent in check is answered by every evasion.
  for (int stage = 0; stage < 2; stage++) {
    MoveCode* const start = tree->last[ply - 1];
    if (stage == 1) tree->last[ply] = GenCheckingMoves(tree, ply, wtm, start);
    for (MoveCode* m = start; m < tree->last[ply]; m++) {
      const MoveCode move = *m;
      tree->current_move[ply] = move;
      if (stage == 1 && StaticExchangeScore(tree, MoveFrom(move), MoveTo(move), wtm) < 0) continue;
      const MoveResult result =
          SearchMove<OwnKing::kTested, Reply::kEvasionsWhenChecked>(tree, move, beta, wtm, ply, &best);
      if (result == MoveResult::kCutOff) return best;
      if (result == MoveResult::kStopped) return 0;
    }
  }
  if (best != alpha) BackUpVariation(tree, ply);
  return best;
}

int CaptureSearchInCheck(SearchBlock* tree, int alpha, int beta, int wtm, int ply) {
  if (ply >= kMaxPly) return beta;
  CountNode(tree, ClockPoll::kSkip);
  int value;
  if (ScoreDrawByRule(tree, beta, wtm, ply, &value)) return value;
  tree->last[ply] = tree->last[ply - 1];
  tree->next_status[ply].phase = kPhaseHashMove;
  tree->hash_move[ply] = 0;
  int best = alpha;
  int searched = 0;
  int phase;
  while ((phase = PickNextEvasionByPhase(tree, ply, wtm)) != 0) {
    tree->picked_phase[ply] = static_cast<uint8_t>(phase);
    // The evasion generator lets a few illegal moves through (an en-passant
    // capture that uncovers the king); they must not hide a mate.
    const MoveResult result =
        SearchMove<OwnKing::kTested, Reply::kCaptures>(tree, tree->current_move[ply], beta, wtm, ply, &best);
    if (result == MoveResult::kIllegal) continue;
    searched++;
    if (result == MoveResult::kCutOff) return best;
    if (result == MoveResult::kStopped) return 0;
  }
  if (searched) {
    if (best != alpha) BackUpVariation(tree, ply);
    return best;
  }
  value = KingInCheck(tree, wtm) ? -MateIn(ply) : DrawScoreBySide[wtm];
  if (alpha <= value && value < beta) EndVariationAtParent(tree, ply, kVariationSearched);
  return value;
}
