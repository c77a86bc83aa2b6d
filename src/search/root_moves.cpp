/*
 * Builds the root move list, hands its entries out one at a time and reorders them between
 * iterations. PrepareRootMoves scores the generated moves with a quiescence search and drops
 * illegal ones and those the tablebases reject. PickNextRootMove marks an entry searched as it
 * hands it out, AcceptNewRootBest brings a new best entry to the front, and
 * ReorderRootMovesAfterIteration clears the searched marks so that the next pass can start. They
 * share RootMoveTable and RootMoveCount, which other threads may read meanwhile. The scratch-ply
 * functions test legality apart from that list, for when a search ended without a move.
 */
#include "search/root_moves.h"

#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/score.h"
#include "book/book.h"
#include "control/display_state.h"
#include "control/game_record.h"
#include "control/mode_state.h"
#include "control/output.h"
#include "control/search_limits.h"
#include "egtb/egtb.h"
#include "search/move_sort.h"
#include "search/quiescence.h"
#include "search/search_output.h"
#include "search/smp.h"
#include "search/spin_lock.h"
#include "search/time_control.h"

namespace {

// Sorting and trimming rest on the gaps between these three values: a dropped move at -4000000
// falls below the -3000000 cut, and the bonus of 2000000 lifts the stored move above 1000000, the
// mark by which it is taken off again. Real scores must stay well inside one million either way.
constexpr int kDroppedScore = -4000000;
constexpr int kDropAtOrBelow = -3000000;
constexpr int kStoredLineBonus = 2000000;

// Same move as far as the stored line can tell: piece, squares, capture and
// promotion (bits 0-20).
bool SameMoveFields(MoveCode a, MoveCode b) { return (a & 0x1fffff) == (b & 0x1fffff); }

// Endgame tables take no account of castling, so a side that still has the right rules them out.
// An EgtbMaxPieces of 0 turns probing off. The piece count is that of the board as it stands, so
// after a move is made it includes the effect of a capture.
bool TablebasesJudgeRoot(const SearchBlock* tree) {
  return EgtbMaxPieces != 0 && tree->position.TotalAllPieces <= EgtbMaxPieces && tree->ply_state[1].castle[0] == 0 &&
         tree->ply_state[1].castle[1] == 0;
}

bool NodesPastNoise(const SearchBlock* tree) { return static_cast<int64_t>(tree->nodes_searched) > NoiseLevel; }

// Three separate stores, not one exchange: a reader on another thread can meet an entry whose
// fields come from two different moves.
void StoreRootEntry(RootMoveEntry& to, const RootMoveEntry& from) {
  SharedStore(to.nodes, from.nodes);
  SharedStore(to.move, from.move);
  SharedStore(to.status, from.status);
}

}  // namespace

// Expects the root position on the board of block 0 with its state at ply 1. With no legal move
// the list ends up empty and RootMoveCount is 0.
void PrepareRootMoves(int wtm) {
  SearchBlock* tree = block0;
  RootTablebaseDraw = 0;
  int mate_bound = 0;
  int s = 0;
  if (TablebasesJudgeRoot(tree) && ProbeEgtbScore(tree, 1, wtm, &s)) {
    const int material = tree->position.material_evaluation;
    if (SwindleMode && s == DrawScoreBySide[wtm] && (wtm ? material > 0 : material < 0)) RootTablebaseDraw = 1;
    // Turns the root's winning score into a limit for the replies, seen from the other side. If s
    // were 32700 the limit would be -32701: a reply scoring -32701 is kept, one scoring -32700 is
    // dropped.
    if (s > kMateBound) mate_bound = -s - 1;
  }

  EasyMoveFlag = 0;
  MoveCode* start = tree->move_list;
  tree->last[0] = start;
  MoveCode* end = GenCaptureMoves(tree, 1, wtm, start);
  end = GenQuietMoves(tree, 1, wtm, end);
  // Must be set before the scoring loop: CaptureSearch at ply 2 writes its captures from last[1]
  // on and would otherwise overwrite root moves not yet scored.
  tree->last[1] = end;
  int count = static_cast<int>(end - start);
  // The sort values hold 256 scores; a legal position has far fewer moves.
  if (count > kMaxRootMoves) count = kMaxRootMoves;
  // The quiescence search orders its own moves in tree->sort_value.
  int32_t score[kMaxRootMoves];
  const VariationPath& saved = SavedPrincipalVariation;
  const MoveCode saved_first = saved.length >= 1 ? saved.moves[1] : 0;

  for (int i = 0; i < count; i++) {
    const MoveCode move = start[i];
    // A move that takes the king is dropped before it is played.
    if (MoveCaptured(move) == kKing) {
      score[i] = kDroppedScore;
      continue;
    }
    PlayMove(tree, 1, move, wtm);
    if (KingInCheck(tree, wtm)) {
      score[i] = kDroppedScore;
    } else {
      tree->current_move[1] = move;
      int t = 0;
      bool judged = false;
      // The probe can drop a move only if the root itself was probed, since RootTablebaseDraw and
      // mate_bound stay 0 otherwise. A move whose probe fails is kept and scored like any other.
      if (TablebasesJudgeRoot(tree) && ProbeEgtbScore(tree, 2, 1 - wtm, &t)) {
        const int other_draw = DrawScoreBySide[1 - wtm];
        // The root is a tablebase draw with the mover ahead in material, so a move is kept only if
        // the draw survives it.
        if (RootTablebaseDraw && t != other_draw) {
          score[i] = kDroppedScore;
          judged = true;
        } else if (mate_bound &&
                   ((mate_bound < other_draw && mate_bound < t) || (mate_bound > other_draw && mate_bound > t))) {
          score[i] = kDroppedScore;
          judged = true;
        }
      }
      if (!judged) {
        // The score is that of the position after the move, from the opponent's side, hence the
        // negation. The stored line's first move gets its bonus on top so that it sorts first
        // whatever its own score, unless it was dropped.
        score[i] = -CaptureSearch(tree, -kInfinity, kInfinity, 1 - wtm, 2);
        if (saved_first && SameMoveFields(move, saved_first)) score[i] += kStoredLineBonus;
        // Ranks a promotion to a lesser piece behind the queen promotion when both score about the
        // same.
        if (MovePromotion(move) && MovePromotion(move) != kQueen) score[i] -= 50;
      }
    }
    TakeBackMove(tree, 1, move, wtm);
  }

  // Moves and scores are sorted together, best first, which gathers the dropped moves at the tail,
  // where lowering count cuts them off.
  SortMovesByValue(start, score, count);
  const int generated = count;
  while (count > 0 && score[count - 1] <= kDropAtOrBelow) count--;
  // Only the stored move can exceed 1000000, and then it is first. Its real score has to be back
  // before the easy-move test compares it: 1999500 becomes -500 again.
  if (count > 0 && score[0] > 1000000) score[0] -= kStoredLineBonus;

  // With one pseudo-legal move there is no second score; the difference test
  // then counts as passed, as it does when the others were all dropped.
  if (count > 0) {
    const int second = generated > 1 ? score[1] : kDroppedScore;
    // A lead of more than 200 is needed, and then either a recapture or a score below 100. Scores
    // of 60 and -150 pass (60 > 50); 350 and 100 pass the lead test but count as easy only for a
    // recapture.
    if (score[0] > second + 200) {
      const MoveCode first = start[0];
      const MoveCode last = LastMovePlayed;
      // After a promotion the piece standing on the target square is the new one, so that is what
      // a recapture takes.
      const int last_piece = MovePromotion(last) ? MovePromotion(last) : MovePiece(last);
      const bool recapture =
          last && MoveIsCapture(first) && MoveTo(first) == MoveTo(last) && MoveCaptured(first) == last_piece;
      if (recapture || score[0] < 100) EasyMoveFlag = 1;
    }
  }

  if (DisplayOptions & kShowPly1) {
    PrintMasked(kShowPly1, "%d moves at root\n", count);
    PrintMasked(kShowPly1, "        move   score\n");
    for (int i = 0; i < count; i++) {
      PrintMasked(kShowPly1, "%12s", MoveToShortAlgebraic(tree, start[i], 1, wtm));
      PrintMasked(kShowPly1, "%8d\n", score[i]);
    }
  }

  RootTablebaseUnconfirmed = 0;
  // With a won root, one kept move whose reply probes as something other than a draw is enough to
  // clear the flag; if none does, it stays 1.
  if (mate_bound) {
    RootTablebaseUnconfirmed = 1;
    for (int i = 0; i < count; i++) {
      PlayMove(tree, 1, start[i], wtm);
      int t = 0;
      const bool known =
          TablebasesJudgeRoot(tree) && ProbeEgtbScore(tree, 2, 1 - wtm, &t) && t != DrawScoreBySide[1 - wtm];
      TakeBackMove(tree, 1, start[i], wtm);
      if (known) {
        RootTablebaseUnconfirmed = 0;
        break;
      }
    }
  }

  for (int i = 0; i < count; i++) {
    RootMoveTable[i].nodes = 0;
    RootMoveTable[i].move = start[i];
    // Every move but the first starts as late, so PickNextRootMove returns 8 for it and 1 for the
    // first.
    RootMoveTable[i].status = kRootLate;
  }
  if (count > 0) RootMoveTable[0].status = 0;
  RootMoveCount = count;
}

int PickNextRootMove(SearchBlock* tree, SearchBlock* root_tree, int wtm) {
  SharedStore(StopForTimeCount, SharedLoad(StopForTimeCount) + SearchTimeIsUp(tree, 1));
  if (SharedLoad(StopForTimeCount)) return 0;
  // Helpers run this at a root split while the main thread may turn the
  // ponder search into the real one.
  const int pondering = SharedLoad(PonderingFlag);
  // A single root move needs no choice, so the search is given up once past iteration 4, except
  // while annotating, pondering or searching a book move.
  if (!AnnotatingFlag && !pondering && !BookMoveSearchFlag && RootMoveCount == 1 && CurrentIteration > 4) {
    SharedStore(AbandonSearchFlag, 1);
    return 0;
  }
  int searched = 0;
  for (int i = 0; i < RootMoveCount; i++)
    if (RootMoveTable[i].status & kRootSearched) searched++;
  // Ends the pass when the first move alone has been searched and the value sits on the lower
  // window bound, with no fail high recorded for it. The other moves are not handed out against
  // that bound.
  if (searched == 1 && (RootMoveTable[0].status & kRootSearched) && IterationValue == RootWindowLow &&
      !(RootMoveTable[0].status & kRootFailHighBits))
    return 0;

  for (int i = 0; i < RootMoveCount; i++) {
    RootMoveEntry& entry = RootMoveTable[i];
    if (entry.status & kRootSearched) continue;
    // Under a restriction the other moves are marked searched without being handed out, so they
    // also count as done in RootSplitAllowed.
    if (RootMoveRestriction && RootMoveRestriction != entry.move) {
      SharedStore(entry.status, entry.status | kRootSearched);
      continue;
    }
    tree->current_move[1] = entry.move;
    // Plain reads of the list by the clock test of other threads.
    SharedStore(entry.status, entry.status | kRootSearched);
    tree->root_move_index = i;

    if (NodesPastNoise(tree) && (DisplayOptions & kShowMoves)) {
      SpinLockAcquire(&ConsoleOutputLock);
      snprintf(root_tree->root_move_count_text, sizeof(root_tree->root_move_count_text), "%d/%d", i + 1, RootMoveCount);
      const uint32_t now = WallClockCentiseconds();
      SharedStore(LastReportTime, now);
      const uint32_t shown = now - DisplayStartTime;
      printf(pondering ? "               %2i   %s%7s?  " : "               %2i   %s%7s*  ", CurrentIteration,
             FormatClockPadded(shown), root_tree->root_move_count_text);
      if ((DisplayOptions & kShowMoves) && (DisplayOptions & kShowMoveNumbers)) {
        printf("%d. ", SharedLoad(MoveNumber));
        if (wtm != 1) printf("... ");
      }
      const uint64_t nodes = NodesOfRecordsInUse();
      // The clock counts hundredths of a second: 3000000 nodes in 150 units give 2000000 per
      // second. The floor of 1 keeps the division valid right after the start.
      const uint64_t span = shown < 2 ? 1 : shown;
      MeasuredNodesPerSecond = static_cast<int>(nodes * 100 / span);
      // Padded where it is kept, so the clock's later status lines line up too.
      // Written from root_tree's own board: at a root split tree is block 0,
      // which the main thread may be reading input on meanwhile.
      snprintf(root_tree->root_move_text, sizeof(root_tree->root_move_text), "%-8s",
               MoveToShortAlgebraic(root_tree, entry.move, 1, wtm));
      printf("%s", root_tree->root_move_text);
      printf("(%snps)             \r", FormatCountKM(static_cast<unsigned>(MeasuredNodesPerSecond)));
      fflush(stdout);
      SpinLockRelease(&ConsoleOutputLock);
    }
    return (entry.status & kRootLate) ? 8 : 1;
  }
  return 0;
}

// Expects the move of ply 1 still made on tree's board. The noise latch is updated even when the
// search is being abandoned; the list and the line are then left alone.
void AcceptNewRootBest(SearchBlock* tree, int value, int beta) {
  NoiseReachedLatch = NoiseReachedLatch || NodesPastNoise(tree) ? 1 : 0;
  if (SharedLoad(AbandonSearchFlag)) return;
  BestMoveChangeIteration = CurrentIteration;
  const MoveCode move = tree->current_move[1];
  for (int i = 1; i < RootMoveCount; i++) {
    if (RootMoveTable[i].move != move) continue;
    // Word by word: other threads' clock tests read the list meanwhile.
    const RootMoveEntry best = RootMoveTable[i];
    // Shifts the entries before the new best down by one and keeps their order: A B C D with C
    // best becomes C A B D. A change of best move also ends the easy-move status.
    for (int j = i; j > 0; j--) StoreRootEntry(RootMoveTable[j], RootMoveTable[j - 1]);
    StoreRootEntry(RootMoveTable[0], best);
    SharedStore(EasyMoveFlag, 0);
    break;
  }
  const uint32_t now = WallClockCentiseconds();
  SharedStore(LastReportTime, now);
  VariationPath& line = tree->pv[1];
  if (value < beta) {
    // The line is printed from the root, so the move made at ply 1 is taken
    // back around the print. Without a move (nothing searched) there is none.
    if (line.length >= 1 && move) {
      // A line that begins with another move does not belong to this one, so it is cut down to the
      // move alone.
      if (line.moves[1] != move) {
        line.moves[1] = move;
        line.length = 1;
        line.source = 0;
      }
      TakeBackMove(tree, 1, move, RootSideToMove);
      PrintVariationLine(tree, 6, RootSideToMove, now - DisplayStartTime, value, &line);
      PlayMove(tree, 1, move, RootSideToMove);
    } else {
      PrintVariationLine(tree, 6, RootSideToMove, now - DisplayStartTime, value, &line);
    }
  } else if (line.length < 1 || line.moves[1] != move) {
    line.moves[1] = move;
    line.length = 1;
    line.source = 0;
    line.depth = static_cast<uint8_t>(CurrentIteration);
  }
  // Block 0 gets a copy too, because tree may be another block at a root split.
  tree->pv[0] = line;
  block0->pv[0] = line;
}

// Looks at the next unsearched move. A big subtree there forbids the split; otherwise the value
// must be no more than 33 below the last completed iteration, or over a third of the moves must be
// done: with 36 moves, at least 13.
int RootSplitAllowed() {
  int i = 0;
  while (i < RootMoveCount && (RootMoveTable[i].status & kRootSearched)) i++;
  if (i < RootMoveCount && (RootMoveTable[i].status & kRootBigSubtree)) return 0;
  if (IterationValue >= CompletedIterationValue - 33 || i > RootMoveCount / 3) return 1;
  return 0;
}

namespace {

// Generates wtm's moves at the scratch ply from the position at ply.
MoveCode* GenerateAtScratchPly(SearchBlock* tree, int ply, int wtm, MoveCode* moves) {
  // The generators read their state at the ply they are given, so it is copied first. The board
  // must already show the position of ply.
  tree->ply_state[kScratchPly] = tree->ply_state[ply];
  MoveCode* end = GenCaptureMoves(tree, kScratchPly, wtm, moves);
  return GenQuietMoves(tree, kScratchPly, wtm, end);
}

// A generated move at the scratch ply that leaves wtm's king safe.
bool SafeAtScratchPly(SearchBlock* tree, int wtm, MoveCode move) {
  if (MoveCaptured(move) == kKing) return false;
  PlayMove(tree, kScratchPly, move, wtm);
  const bool legal = !KingInCheck(tree, wtm);
  TakeBackMove(tree, kScratchPly, move, wtm);
  return legal;
}

}  // namespace

// Compares the whole move code, unlike SameMoveFields, so a move that differs in any bit is
// reported as not legal.
int IsLegalAtScratchPly(SearchBlock* tree, int ply, int wtm, MoveCode move) {
  if (!move) return 0;
  MoveCode moves[256];
  MoveCode* end = GenerateAtScratchPly(tree, ply, wtm, moves);
  for (MoveCode* m = moves; m < end; m++)
    if (*m == move) return SafeAtScratchPly(tree, wtm, *m) ? 1 : 0;
  return 0;
}

MoveCode FirstLegalMoveAtScratchPly(SearchBlock* tree, int ply, int wtm) {
  MoveCode moves[256];
  MoveCode* end = GenerateAtScratchPly(tree, ply, wtm, moves);
  for (MoveCode* m = moves; m < end; m++)
    if (SafeAtScratchPly(tree, wtm, *m)) return *m;
  return 0;
}

MoveCode BestRootMoveSoFar(int wtm) {
  // The list may stem from an earlier search when this one stopped before
  // building its own: its first move counts only when legal here.
  if (RootMoveCount > 0 && IsLegalAtScratchPly(block0, 0, wtm, RootMoveTable[0].move)) return RootMoveTable[0].move;
  return FirstLegalMoveAtScratchPly(block0, 0, wtm);
}

// Entry 0 holds the best move and is left out of the sort. The strict comparison keeps moves with
// equal node counts in their order.
void ReorderRootMovesAfterIteration() {
  const int n = RootMoveCount;
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 1; i + 1 < n; i++) {
      if (RootMoveTable[i].nodes < RootMoveTable[i + 1].nodes) {
        const RootMoveEntry e = RootMoveTable[i];
        RootMoveTable[i] = RootMoveTable[i + 1];
        RootMoveTable[i + 1] = e;
        swapped = true;
      }
    }
  }
  // Clears all marks but the late one, which moves keep from one iteration to the next.
  for (int i = 0; i < n; i++) RootMoveTable[i].status &= kRootLate;
  if (n > 0 && RootMoveTable[0].nodes > 1000) {
    // With 9000 nodes for the best move, any of the first 16 with more than 3000 is marked big,
    // which keeps RootSplitAllowed from sharing it. Of 36 moves, those from index 10 on become
    // late.
    const uint64_t third = RootMoveTable[0].nodes / 3;
    for (int i = 0; i < n && i < 16; i++)
      if (i == 0 || RootMoveTable[i].nodes > third) RootMoveTable[i].status |= kRootBigSubtree;
    for (int i = n / 4 + 1; i < n; i++) RootMoveTable[i].status |= kRootLate;
  }
  if (DisplayOptions & kShowNodes) {
    uint64_t total = 0;
    PrintMasked(kShowGeneral, "       move       nodes      hi/low   reduce\n");
    for (int i = 0; i < n; i++) {
      const RootMoveEntry& e = RootMoveTable[i];
      PrintMasked(kShowGeneral, " %10s  %10llu       %d   %d     %d\n",
                  MoveToShortAlgebraic(block0, e.move, 1, RootSideToMove), static_cast<unsigned long long>(e.nodes),
                  (e.status & kRootFailHighBits) ? 1 : 0, (e.status & kRootFailLowBits) ? 1 : 0,
                  (e.status & kRootLate) ? 1 : 0);
      total += e.nodes;
    }
    PrintMasked(kShowNodes, "      total  %10llu\n", static_cast<unsigned long long>(total));
  }
  // Cleared last, since the sort, the big-subtree test and the printed table all read the counts
  // of the iteration just ended.
  for (int i = 0; i < n; i++) RootMoveTable[i].nodes = 0;
}
