/*
 * Runs one search by iterative deepening: the book is asked first, then the root moves are
 * searched deeper and deeper until a depth, time, node, mate, test or tablebase condition ends it.
 * RunIterativeDeepening wraps SearchRootPosition, which sets up the globals, starts the helpers
 * and calls SearchRootPass at least once per iteration. A pass works between RootWindowLow and
 * RootWindowHigh; a value outside them normally widens the window and repeats the depth, with fail
 * bits in RootMoveTable[0].status counting the repeats. StopForTimeCount or AbandonSearchFlag can
 * cut a pass short, and its result is then no score, so both are tested before the window is
 * judged.
 */
#include "search/iterate.h"

#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/bits.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "board/score.h"
#include "book/book.h"
#include "control/clock_state.h"
#include "control/display_state.h"
#include "control/game_record.h"
#include "control/mode_state.h"
#include "control/output.h"
#include "control/program_exit.h"
#include "control/search_limits.h"
#include "egtb/egtb.h"
#include "eval/evaluate.h"
#include "eval/parameters.h"
#include "search/move_loop.h"
#include "search/node_search.h"
#include "search/quiescence.h"
#include "search/root_moves.h"
#include "search/search_globals.h"
#include "search/search_output.h"
#include "search/smp.h"
#include "search/smp_profile.h"
#include "search/spin_lock.h"
#include "search/time_control.h"
#include "search/transposition.h"

namespace {

constexpr int kMaxIteration = 60;

bool Stopped() { return SharedLoad(StopForTimeCount) != 0; }
bool Abandoned() { return SharedLoad(AbandonSearchFlag) != 0; }

// Closed when an en-passant capture may be possible now or soon, which the
// tablebases do not know about.
int EnPassantGateOpen(const SearchBlock* tree) {
  if (tree->ply_state[1].enpassant_target || tree->ply_state[0].enpassant_target) return 0;
  const uint64_t white = tree->position.bitboards[kWhite][kPawn];
  const uint64_t black = tree->position.bitboards[kBlack][kPawn];
  if (!white || !black) return 1;
  const int w = HighestBitOf(white), b = HighestBitOf(black);
  const int file_gap = FileOf(w) - FileOf(b);
  if (file_gap != 1 && file_gap != -1) return 1;
  const int wr = RankOf(w), br = RankOf(b);  // 0 = first rank
  // A pawn still on its start rank may yet double-step past an enemy pawn on the next file. White
  // e2 against Black d4 gives wr 1 and br 3, so the gate is closed.
  if ((wr == 1 && br >= 3) || (br == 6 && wr <= 4)) return 0;
  return 1;
}

// Marks "+1", "+3", "+M" (or the other sign) for the first, second and third
// fail on one side; sign_plus selects which sign is shown.
const char* FailMark(int count, bool sign_plus) {
  static const char* const kPlus[3] = {"+1", "+3", "+M"};
  static const char* const kMinus[3] = {"-1", "-3", "-M"};
  if (count < 1) count = 1;
  if (count > 3) count = 3;
  return sign_plus ? kPlus[count - 1] : kMinus[count - 1];
}

int FailCount(int status, int first_bit) {
  int n = 0;
  for (int b = first_bit; b < first_bit * 8; b <<= 1)
    if (status & b) n++;
  return n;
}

// The next unused fail bit of the three starting at first_bit.
int NextFailBit(int status, int first_bit) {
  if (!(status & first_bit)) return first_bit;
  if (!(status & (first_bit << 1))) return first_bit << 1;
  // Once all three bits are set the third is returned again, so further fails keep that side of
  // the window fully open.
  return first_bit << 2;
}

void PrintFailLine(SearchBlock* tree, int wtm, int mask, uint32_t shown, const char* mark, MoveCode move,
                   const char* suffix) {
  PrintMasked(mask, "               %2i   %s     %2s   ", CurrentIteration, FormatClockPadded(shown), mark);
  if (DisplayOptions & kShowMoveNumbers) {
    PrintMasked(mask, "%d. ", SharedLoad(MoveNumber));
    if (!wtm) PrintMasked(mask, "... ");
  }
  PrintMasked(mask, "%s%s\n", MoveToShortAlgebraic(tree, move, 1, wtm), suffix);
}

// Runs after WidenRootWindowAfterFail has set the new fail bit, so the first fail counts 1 and
// shows as +1 with White to move and -1 with Black.
void ReportFailHigh(SearchBlock* tree, int wtm, int value) {
  const int count = FailCount(RootMoveTable[0].status, kRootFailHigh1);
  const MoveCode move = tree->pv[1].moves[1];
  const uint32_t shown = LastReportTime - DisplayStartTime;
  PrintFailLine(tree, wtm, kShowChanges, shown, FailMark(count, wtm == 1), move, "!!");
  char text[64] = "";
  size_t used = 0;
  if (DisplayOptions & kShowMoveNumbers) {
    used += static_cast<size_t>(snprintf(text, sizeof(text), " %d.", SharedLoad(MoveNumber)));
    if (!wtm && used < sizeof(text)) used += static_cast<size_t>(snprintf(text + used, sizeof(text) - used, " ..."));
  }
  // snprintf returns the length it wanted to write, which may exceed the buffer; without this test
  // the size subtraction would wrap to a huge value.
  if (used < sizeof(text))
    snprintf(text + used, sizeof(text) - used, " %s!!", MoveToShortAlgebraic(tree, move, 1, wtm));
  snprintf(KibitzText, sizeof(KibitzText), "%s", text);
  EmitServerSearchReport(6, wtm, CurrentIteration, shown, value, tree->nodes_searched,
                         static_cast<int>(tree->EgtbHitCount), KibitzText);
}

void ReportFailLow(SearchBlock* tree, int wtm) {
  const int count = FailCount(RootMoveTable[0].status, kRootFailLow1);
  const uint32_t shown = WallClockCentiseconds() - DisplayStartTime;
  PrintFailLine(tree, wtm, kShowVariation, shown, FailMark(count, wtm != 1), RootMoveTable[0].move, "");
}

// One pass over the root moves with the current root window.
int SearchRootPass(SearchBlock* tree, int wtm, int depth) {
  int alpha = RootWindowLow;
  const int beta = RootWindowHigh;
  // The first unsearched move loses its late mark before picking starts. After a fail that is
  // entry 0, whose searched bit WidenRootWindowAfterFail has cleared; the other moves keep theirs.
  for (int i = 0; i < RootMoveCount; i++) {
    if (!(RootMoveTable[i].status & kRootSearched)) {
      RootMoveTable[i].status &= ~kRootLate;
      break;
    }
  }
  const int in_check = KingInCheck(tree, wtm);
  tree->in_check[1] = static_cast<uint8_t>(in_check);
  bool first = true;
  SpinLockAcquire(&ThreadTableLock);
  SharedStore(ThreadWorkSlot[0], tree);
  SpinLockRelease(&ThreadTableLock);

  for (;;) {
    const int phase = PickNextRootMove(tree, tree, wtm);
    if (!phase) break;
    tree->picked_phase[1] = static_cast<uint8_t>(phase);
    const MoveCode move = tree->current_move[1];
    PlayMove(tree, 1, move, wtm);
    // depth is the iteration's: the root's reduction rule is the node's.
    const int ext = DecideExtensionOrReduction(tree, wtm, 1, depth);
    const bool reduced = ext < 0;

    const uint64_t nodes_before = tree->nodes_searched;
    // With depth 10 and ext -1 the first try runs at 8, and the re-search of such a reduced move
    // at 9.
    const int d = depth + ext - 1;
    int v;
    if (first) {
      v = SearchChild(tree, alpha, beta, wtm, d, 1);
      first = false;
    } else {
      // Later moves are only asked whether they beat alpha, in a window one point wide, which cuts
      // off sooner than the full window.
      v = SearchChild(tree, alpha, alpha + 1, wtm, d, 1);
      if (v > alpha && !Abandoned()) {
        // A reduced move that beats alpha is searched again at its full
        // depth, both with the null window and, inside the window, with the
        // full one: the reduction never survives a re-search.
        int full = d;
        if (reduced) {
          full = depth - 1;
          v = -SearchNodeAlphaBeta(tree, -alpha - 1, -alpha, 1 - wtm, full, 2, 1);
        }
        // A value at or above beta already proves the fail high, so the full window is spent only
        // on a value strictly inside.
        if (!Abandoned() && v > alpha && v < beta) v = SearchChild(tree, alpha, beta, wtm, full, 1);
      }
    }

    // An abandoned search has no usable value, so the best move and node count stay as they were.
    // The move must still be taken back below before the pass returns, or the position would be
    // left changed.
    if (!Abandoned()) {
      RootMoveTable[tree->root_move_index].nodes = tree->nodes_searched - nodes_before;
      if (v > alpha) {
        AcceptNewRootBest(tree, v, beta);
        if (v >= beta) {
          // On a fail high IterationValue keeps the bound from before this move, not v, as v is
          // only a lower limit on the score.
          IterationValue = alpha;
          RecordKillerMove(tree, 1, move);
          TakeBackMove(tree, 1, move, wtm);
          return v;
        }
        alpha = v;
      }
      IterationValue = alpha;
    }
    TakeBackMove(tree, 1, move, wtm);
    if (Abandoned()) return 0;
    // The remaining root moves go to idle threads; with the main thread
    // alone IdleWorkerCount stays 0 and every root move is searched here.
    if (SharedLoad(SmpSplitAtRoot) && SharedLoad(IdleWorkerCount) > 0 && RootSplitAllowed()) {
      tree->alpha = alpha;
      tree->beta = beta;
      tree->value = alpha;
      tree->side = wtm;
      tree->depth = depth;
      SharedStore(tree->ply, 1);
      if (SplitSearchAmongThreads(tree)) {
        if (Abandoned()) return 0;
        const int split_value = tree->split_value;
        // No helper's move beat alpha, so the loop goes back to the picker, which ends the pass if
        // no move is left.
        if (split_value <= alpha) continue;
        if (split_value >= beta) {
          RecordKillerMove(tree, 1, tree->current_move[1]);
          tree->FailHighCount++;
          return split_value;
        }
        if (Stopped()) return 0;
        alpha = split_value;
        break;
      }
    }
  }

  if (Abandoned() || Stopped()) return 0;
  // Still set only if no move was picked: the value is mate when in check and a draw otherwise.
  // Outside the window it is returned without becoming the root best, and the caller judges it as
  // a fail.
  if (first) {
    const int value = in_check ? kMatedAtRoot : DrawScoreBySide[wtm];
    if (alpha <= value && value < beta) {
      tree->pv[1].length = 0;
      tree->pv[1].source = 0;
      tree->pv[1].depth = static_cast<uint8_t>(CurrentIteration);
      tree->current_move[1] = 0;
      AcceptNewRootBest(tree, value, beta);
      // The pass's value stands as the iteration's, as a searched move's would.
      IterationValue = value;
    }
    return value;
  }
  const MoveCode best = tree->pv[1].moves[1];
  // Only a quiet best move is entered, and one already in the first slot is not entered again, so
  // the two killers stay different.
  if (!MoveIsTactical(best) && best != tree->killers[1].move1) {
    tree->killers[1].move2 = tree->killers[1].move1;
    tree->killers[1].move1 = best;
  }
  return alpha;
}

bool MoveSolvesTest(MoveCode move) {
  bool listed = false;
  for (int i = 0; i < TestSolutionCount && i < 10; i++)
    if (TestSolutionMoves[i] == move) listed = true;
  // In avoid mode the test is passed by any move that is not on the list.
  return TestAvoidMoves ? !listed : listed;
}

void PrintStatistics(SearchBlock* tree) {
  const uint32_t shown = WallClockCentiseconds() - DisplayStartTime;
  // PawnValue is tunable and may be 0, which must not become a divisor.
  const int pawn = PawnValue ? PawnValue : 1;
  PrintMasked(kShowStats, "              time=%s  mat=%d", FormatClockCompact(shown),
              tree->position.material_evaluation / pawn);
  PrintMasked(kShowStats, "  n=%llu", static_cast<unsigned long long>(tree->nodes_searched));
  // FailHighCount must not be 0 here; the caller raises both counters by one just before.
  PrintMasked(kShowStats, "  fh=%u%%",
              static_cast<unsigned>(static_cast<uint64_t>(tree->FailHighFirstCount) * 100 / tree->FailHighCount));
  PrintMasked(kShowStats, "  nps=%s\n", FormatCountKM(static_cast<unsigned>(MeasuredNodesPerSecond)));
  PrintMasked(kShowExtStats, "              ext-> check=%s ", FormatCountKM(tree->CheckExtensionCount));
  PrintMasked(kShowExtStats, "qcheck=%s ", FormatCountKM(tree->QuiescenceCheckCount));
  PrintMasked(kShowExtStats, "reduce=%s", FormatCountKM(tree->ReduceCandidateCount));
  PrintMasked(kShowExtStats, "/%s\n", FormatCountKM(tree->ReductionCount));
  PrintMasked(kShowExtStats, "              predicted=%d  evals=%s  50move=%d", PredictedMoveCount,
              FormatCountKM(tree->EvaluationCount), tree->ply_state[1].fifty_moves);
  char probes[32];
  // Copied out first, so that the second FormatCountKM call in the next line cannot alter this
  // text.
  snprintf(probes, sizeof(probes), "%s", FormatCountKM(tree->EgtbProbeCount));
  PrintMasked(kShowExtStats, "  EGTBprobes=%s  hits=%s\n", probes, FormatCountKM(tree->EgtbHitCount));
  PrintMasked(kShowExtStats, "              SMP->  splits=%d  aborts=%d  data=%d/%d  ", SplitCount, SplitAbortCount,
              MaxBlocksInUse, kBlocksPerThread * kMaxSearchThreads);
  PrintMasked(kShowExtStats, "elap=%s\n", FormatClockCompact(SearchElapsedTime));
  SmpProfilePrint(ThreadsInUse());
}

}  // namespace

// The highest bit is tested first, and alpha is the bound as already lowered, so the steps add up:
// 20 goes to -80, then to -280, then fully open.
int WidenAlphaAfterFailLow(int status, int alpha) {
  if (status & kRootFailLow3) return -kRootWindowOpen;
  if (status & kRootFailLow2) return alpha - 200;
  if (status & kRootFailLow1) return alpha - 100;
  return alpha;
}

int WidenBetaAfterFailHigh(int status, int beta) {
  if (status & kRootFailHigh3) return kRootWindowOpen;
  if (status & kRootFailHigh2) return beta + 200;
  if (status & kRootFailHigh1) return beta + 100;
  return beta;
}

namespace {

// A fail at the root: the next fail bit of the kind starting at first_bit
// goes to the best move, which is searched again in the widened window.
void WidenRootWindowAfterFail(RootMoveEntry& best, int first_bit) {
  best.status |= NextFailBit(best.status, first_bit);
  RootWindowLow = WidenAlphaAfterFailLow(best.status, RootWindowLow);
  // With this at the low end, a repeat cut short before it improves on the bound fails the
  // strictly-inside test that updates CompletedIterationValue.
  IterationValue = RootWindowLow;
  RootWindowHigh = WidenBetaAfterFailHigh(best.status, RootWindowHigh);
  best.nodes = 0;
  best.status &= ~kRootSearched;
}

int SearchRootPosition(int wtm, int time_kind, int root_list_ready) {
  SearchBlock* tree = block0;
  tree->current_move[0] = 0;
  // The setting is seen from the side to move: with DrawScore 10 and White to move, a draw is
  // worth 10 to White and -10 to Black.
  DrawScoreBySide[wtm] = DrawScore;
  DrawScoreBySide[1 - wtm] = -DrawScore;
  SharedStore(StopForTimeCount, 0);
  SharedStore(AbandonSearchFlag, 0);
  LastMoveFromBook = 0;

  SearchStartTime = WallClockCentiseconds();
  DisplayStartTime = WallClockCentiseconds();
  StatisticsStartTime = WallClockCentiseconds();
  RootSideToMove = wtm;
  RefreshTrojanCheckFlag(tree);
  BestMoveChangeIteration = 0;
  SplitCount = SplitAbortCount = MaxBlocksInUse = 0;
  SmpProfileReset();
  tree->FailHighCount = tree->FailHighFirstCount = 0;
  tree->nodes_searched = 0;
  TestSolvedIterations = 0;
  const int ep_gate = EnPassantGateOpen(tree);
  int value = 0;

  // A book move skips the iterations but still passes through finish, and the value returned for
  // it is 0.
  if (!BookMoveSearchFlag && ChooseBookMove(tree, wtm, root_list_ready)) {
    LastMoveFromBook = 1;
    CompletedIterationValue = IterationValue = 0;
    tree->pv[0] = tree->pv[1];
    if (AnalyzeMode) EmitServerSearchReport(4, wtm, 0, 0, 0, 0, 0, KibitzText);
    goto finish;
  }
  if (Abandoned()) goto finish;
  if (!root_list_ready) PrepareRootMoves(wtm);

  // A limit of 0 switches off the tablebase test that ends the iterations, so a root known to be
  // drawn is still searched for winning chances in swindle mode.
  EgtbSearchPieceLimit = (RootTablebaseDraw && !PuzzlingFlag && SwindleMode) ? 0 : EgtbMaxPieces;
  if (EgtbMaxPieces != 0 && EgtbSearchPieceLimit == 0)
    PrintMasked(kShowGeneral, "Drawn at root, trying for swindle.\n");

  HashGeneration = (HashGeneration + 1) % 8;
  NextStatusLineTime = 1500;
  TimeCheckCountdown = TimeCheckInterval;
  RootSideToMove = wtm;
  tree->EvaluationCount = tree->EgtbProbeCount = tree->EgtbHitCount = 0;
  tree->CheckExtensionCount = tree->QuiescenceCheckCount = 0;
  tree->ReduceCandidateCount = tree->ReductionCount = 0;

  // With no root move there is nothing to iterate. This exit comes before the helpers are started
  // and bypasses finish, so it sets the end time and clears the restriction itself.
  if (RootMoveCount == 0) {
    SearchEndTime = WallClockCentiseconds();
    tree->pv[0].length = 0;
    tree->pv[0].depth = 0;
    value = KingInCheck(tree, wtm) ? kMatedAtRoot : DrawScoreBySide[wtm];
    PrintMasked(kShowChanges | kShowVariation, "              depth   time  score   variation\n");
    PrintMasked(kShowChanges | kShowVariation, "                                    (no moves)\n");
    tree->nodes_searched = 1;
    if (!PuzzlingFlag) CompletedIterationValue = value;
    // A restriction set for this search must not outlive it.
    RootMoveRestriction = 0;
    return value;
  }

  AllotSearchTime(time_kind);
  // A saved line of depth 8 resumes at iteration 9; without one deeper than 1 the search starts at
  // 1.
  CurrentIteration = SavedPrincipalVariation.depth > 1 ? SavedPrincipalVariation.depth + 1 : 1;
  PrintMasked(kShowChanges | kShowVariation, "              depth   time  score   variation (%d)\n", CurrentIteration);
  SharedStore(StopForTimeCount, 0);
  SharedStore(AbandonSearchFlag, 0);
  tree->pv[0] = SavedPrincipalVariation;
  if (CurrentIteration < 2) {
    RootWindowLow = -kRootWindowOpen;
    RootWindowHigh = kRootWindowOpen;
  } else {
    // A previous value of 25 gives the window -15 to 65. A search from iteration 1 has the open
    // window instead.
    RootWindowLow = PreviousSearchValue - 40;
    RootWindowHigh = PreviousSearchValue + 40;
  }
  IterationValue = RootWindowLow;
  // With MaxThreads 1 no helper exists and the main thread searches alone.
  StartWorkerThreads();
  NoiseReachedLatch = 0;
  if (SearchNodeBudget) TimeCheckInterval = SearchNodeBudget;

  while (CurrentIteration <= kMaxIteration) {
    InstallPrincipalVariation(tree, wtm);
    if (TraceLevel) {
      printf("==================================\n");
      printf("=      search iteration %2d       =\n", CurrentIteration);
      printf("==================================\n");
    }
    if (tree->nodes_searched) {
      const int threads = MaxThreads > 1 ? MaxThreads : 1;
      long long n = MeasuredNodesPerSecond / threads;
      long long interval;
      if (AnalyzeMode) {
        interval = n < 50000 ? n : 50000;
      } else {
        interval = n > 50000 ? n : 50000;
        // Times are in centiseconds. At 1000000 nodes a second on one thread and a target of 80,
        // the interval is 1000000 / 20 = 50000 nodes, about 5 centiseconds of search.
        if (SearchTargetTime <= 50)
          interval /= 100;
        else if (SearchTargetTime <= 100)
          interval /= 20;
        else if (SearchTargetTime <= 300)
          interval /= 10;
      }
      // The nodes left replace the rate-based interval, so that a check falls due about when the
      // budget is spent: 100000 less 30000 searched gives 70000.
      if (SearchNodeBudget)
        interval = static_cast<long long>(SearchNodeBudget) - static_cast<long long>(tree->nodes_searched);
      if (interval > 3000000) interval = 3000000;
      // A budget already used up still checks at once.
      if (interval < 1) interval = 1;
      TimeCheckInterval = static_cast<int>(interval);
    }

    for (;;) {
      value = SearchRootPass(tree, wtm, CurrentIteration);
      NoiseReachedLatch = static_cast<int64_t>(tree->nodes_searched) > NoiseLevel ? 1 : 0;
      if (Abandoned() || Stopped()) break;
      if (SearchAbsoluteTimeLimit < SearchTargetTime) SearchTargetTime = SearchAbsoluteTimeLimit;
      RootMoveEntry& best = RootMoveTable[0];
      if (value >= RootWindowHigh) {
        // Widening comes before the report, which counts the fail bits to choose its mark.
        WidenRootWindowAfterFail(best, kRootFailHigh1);
        if (NoiseReachedLatch) ReportFailHigh(tree, wtm, value);
        continue;
      }
      // Once the best move has failed high at this depth, a value at or below the low bound ends
      // the iteration, which keeps the search from swinging between fails high and low.
      if (value <= RootWindowLow && !(best.status & kRootFailHighBits)) {
        WidenRootWindowAfterFail(best, kRootFailLow1);
        EasyMoveFlag = 0;
        if (NoiseReachedLatch) ReportFailLow(tree, wtm);
        continue;
      }
      break;
    }

    // Only a value strictly inside the window is a true score; otherwise the value of an earlier
    // iteration stays as the one to be returned.
    if (IterationValue > RootWindowLow && IterationValue < RootWindowHigh) CompletedIterationValue = IterationValue;
    if (TestSolutionCount > 0 || TestAvoidMoves) {
      if (MoveSolvesTest(tree->pv[0].moves[1]))
        TestSolvedIterations++;
      else
        TestSolvedIterations = 0;
    }
    LastReportTime = WallClockCentiseconds();
    ReorderRootMovesAfterIteration();
    const uint32_t now = WallClockCentiseconds();
    const uint32_t span = now - DisplayStartTime;
    // A span of 10 centiseconds or less is too short to measure, so 1000000 is assumed. Otherwise
    // 50000 nodes in 25 centiseconds give 200000 a second.
    MeasuredNodesPerSecond = span > 10 ? static_cast<int>(tree->nodes_searched * 100 / span) : 1000000;
    if (!Stopped() && !Abandoned() && value != kMatedAtRoot &&
        (NoiseReachedLatch || TestSolvedIterations >= TestExitCount || value > kMateBound || tree->pv[0].source == 2))
      PrintVariationLine(tree, 5, wtm, span, value, &tree->pv[0]);
    // The next iteration's window is centred on this value: 30 gives -10 to 70.
    RootWindowLow = IterationValue = value - 40;
    RootWindowHigh = value + 40;

    // Shorter mates score higher, so a mate farther off than the iteration's depth plus one lets
    // the search go on and look for a quicker one.
    if (CurrentIteration > 3 && value > kMateBound && value >= MateIn(CurrentIteration + 1) &&
        value > AnnouncedMateScore)
      break;
    if (IterationDepthCap && CurrentIteration >= IterationDepthCap) break;
    if (Stopped() || Abandoned()) break;
    if (ThinkingFlag && static_cast<int64_t>(WallClockCentiseconds() - DisplayStartTime) >= SearchTargetTime) break;
    if (TestSolvedIterations >= TestExitCount) break;
    int tb_score = 0;
    // ep_gate was worked out once for the root: a tablebase score must not end the search where an
    // en-passant capture may matter.
    if (CurrentIteration > 3 && tree->position.TotalAllPieces <= EgtbMaxPieces && ep_gate && EgtbSearchPieceLimit &&
        !RootTablebaseUnconfirmed && ProbeEgtbScore(tree, 1, wtm, &tb_score))
      break;
    if (SearchNodeBudget && tree->nodes_searched >= static_cast<uint64_t>(static_cast<int64_t>(SearchNodeBudget)))
      break;
    CurrentIteration++;
  }

  LastReportTime = WallClockCentiseconds();
  SearchElapsedTime = LastReportTime - StatisticsStartTime;
  if (SearchElapsedTime > 10) MeasuredNodesPerSecond = static_cast<int>(tree->nodes_searched * 100 / SearchElapsedTime);
  if (tree->EvaluationCount == 0) tree->EvaluationCount = 1;
  if (!((Abandoned() && !Stopped()) || PuzzlingFlag)) {
    tree->FailHighCount++;
    tree->FailHighFirstCount++;
    PrintStatistics(tree);
  }

finish:
  if (SharedLoad(SmpNiceMode) && !PonderEnabled && SharedLoad(RunningWorkerCount) > 0) {
    PrintMasked(kShowGeneral, "terminating SMP processes.");
    EndAllWorkerThreads();
  }
  RootMoveRestriction = 0;
  SearchEndTime = WallClockCentiseconds();
  return CompletedIterationValue;
}

}  // namespace

// SearchNestingDepth counts the calls in progress, so that an inner search leaves a pending end
// command to the outermost one.
int RunIterativeDeepening(int wtm, int time_kind, int root_list_ready) {
  SearchNestingDepth++;
  const int value = SearchRootPosition(wtm, time_kind, root_list_ready);
  SearchNestingDepth--;
  // An end command typed during the search runs once it has unwound and
  // every helper is back in its idle loop.
  if (EndRequestedDuringSearch && SearchNestingDepth == 0) {
    EndRequestedDuringSearch = 0;
    EndCommand(block0);
  }
  return value;
}
