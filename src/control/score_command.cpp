/*
 * Prints the evaluation of the game position term by term, with middlegame, endgame and
 * phase-blended values for each side. ScoreCommand runs the full evaluation once for the total,
 * then clears the accumulators in the tree and calls the terms again one at a time; a row shows
 * how far its term moved them. The pawn record is rebuilt before the later rows, and the pawn race
 * test reads its passed pawns. All this overwrites scores, tropism and the ply 1 state in the
 * tree.
 */
#include "control/score_command.h"

#include <cstdio>
#include <cstring>

#include "board/game_side.h"
#include "board/score.h"
#include "control/mode_state.h"
#include "control/output.h"
#include "eval/eval_internal.h"
#include "eval/evaluate.h"
#include "search/search_globals.h"

using namespace eval_detail;

namespace {

// What one side's term adds to the two accumulators, seen from White: a gain for Black is
// negative.
struct TermChange {
  int mg, eg;
};

// ScoreToText reuses one buffer, so each text is copied out before the next.
// A term is shown within the evaluation's bound, as the total is.
struct ScoreText {
  char text[16];
  explicit ScoreText(int value) { snprintf(text, sizeof text, "%s", ScoreToText(BoundedEvaluation(value), 1)); }
};

// label_format must hold exactly one %s, which receives the blended sum of both sides.
void PrintRow(const char* label_format, int phase, const TermChange (&change)[2]) {
  int comp[2];
  // Phase 62 counts only the middlegame value and phase 0 only the endgame value. With phase 31,
  // mg 40 and eg 20 the result is (31 * 40 + 31 * 20) / 62 = 30.
  for (int side = 0; side < 2; side++) comp[side] = (phase * change[side].mg + (62 - phase) * change[side].eg) / 62;
  PrintMasked(kShowGeneral, label_format, ScoreText(comp[0] + comp[1]).text);
  PrintMasked(kShowGeneral, " %s", ScoreText(comp[kWhite]).text);
  PrintMasked(kShowGeneral, " %s", ScoreText(change[kWhite].mg).text);
  PrintMasked(kShowGeneral, " %s  |", ScoreText(change[kWhite].eg).text);
  PrintMasked(kShowGeneral, " %s", ScoreText(comp[kBlack]).text);
  PrintMasked(kShowGeneral, " %s", ScoreText(change[kBlack].mg).text);
  PrintMasked(kShowGeneral, " %s  |\n", ScoreText(change[kBlack].eg).text);
}

// Runs one side's term and returns its change of the accumulators.
template <typename Term>
TermChange Measure(SearchBlock* tree, Term term) {
  // The accumulators keep running from one term to the next, so a term's share is the difference
  // around its call.
  const int mg = tree->score_mg, eg = tree->score_eg;
  term();
  return {tree->score_mg - mg, tree->score_eg - eg};
}

}  // namespace

CommandResult ScoreCommand(SearchBlock* tree) {
  // The command writes to state in the tree that a search works with, so it does not run while one
  // is active.
  if (ThinkingFlag || PonderingFlag) return 2;
  const BoardState& p = tree->position;

  PrintMasked(kShowGeneral, "note: scores are for the white side\n");
  PrintMasked(kShowGeneral, "                       ");
  PrintMasked(kShowGeneral, " +-----------white----------+");
  PrintMasked(kShowGeneral, "-----------black----------+\n");

  tree->score_mg = 0;
  tree->score_eg = 0;
  EvalTermMaterial(tree, GameWtm);
  PrintMasked(kShowGeneral, "material.......%s", ScoreText(tree->score_mg).text);
  PrintMasked(kShowGeneral, "  |    comp     mg      eg   |");
  PrintMasked(kShowGeneral, "    comp     mg      eg   |\n");

  RootSideToMove = 1 - GameWtm;
  // The evaluation and the king and development terms are asked about ply 1, which must first hold
  // the root's state.
  tree->ply_state[1] = tree->ply_state[0];
  RefreshTrojanCheckFlag(tree);
  int total = EvaluatePosition(tree, 1, GameWtm, -kEvaluationWindow, kEvaluationWindow);
  // The evaluation is relative to the side to move; with Black to move it is negated to match the
  // note printed above.
  if (!GameWtm) total = -total;

  // The full evaluation has left its own sums here, and the terms run again below must not build
  // on them.
  tree->score_mg = 0;
  tree->score_eg = 0;
  tree->tropism[kBlack] = 0;
  tree->tropism[kWhite] = 0;
  const int pieces = p.counts[0][0] + p.counts[1][0];
  // Promotions can lift the sum above 62. Without the cap, 70 would give the endgame value a
  // weight of -8.
  const int phase = pieces < 62 ? pieces : 62;

  // Pawns: the structure is rebuilt into the record copy, which is left as
  // the valid record of the current pawns (also when there are none).
  {
    PawnStructureRecord& record = tree->pawn_score;
    record = PawnStructureRecord{};
    record.key = PawnRecordKey(tree);
    TermChange change[2];
    for (int side = kBlack; side <= kWhite; side++) {
      // This term adds to the record's scores rather than the tree's, so Measure cannot be used
      // for it.
      const int mg = record.score_mg, eg = record.score_eg;
      EvalTermPawnStructure(tree, side);
      change[side] = {record.score_mg - mg, record.score_eg - eg};
    }
    PrintRow("pawns..........%s  |", phase, change);
  }

  struct Row {
    const char* label;
    void (*term)(SearchBlock*, int);
  };
  // These terms share one signature. Kings and development also take a ply and are therefore
  // measured separately below.
  const Row rows[] = {
      {"passed pawns...%s  |", EvalTermPassedPawns}, {"knights........%s  |", EvalTermKnights},
      {"bishops........%s  |", EvalTermBishops},     {"rooks..........%s  |", EvalTermRooks},
      {"queens.........%s  |", EvalTermQueens},
  };
  for (const Row& row : rows) {
    TermChange change[2];
    for (int side = kBlack; side <= kWhite; side++) change[side] = Measure(tree, [&] { row.term(tree, side); });
    PrintRow(row.label, phase, change);
  }
  {
    TermChange change[2];
    for (int side = kBlack; side <= kWhite; side++) change[side] = Measure(tree, [&] { EvalTermKings(tree, 1, side); });
    PrintRow("kings..........%s  |", phase, change);
  }
  {
    TermChange change[2];
    for (int side = kBlack; side <= kWhite; side++)
      change[side] = Measure(tree, [&] {
        // The term is skipped only at zero, when the right to castle is gone; a side that has
        // castled has a negative value and is still scored.
        if (tree->ply_state[1].castle[side] != 0) EvalTermDevelopment(tree, 1, side);
      });
    PrintRow("development....%s  |", phase, change);
  }

  const int eg_before = tree->score_eg;
  const PawnStructureRecord& record = tree->pawn_score;
  // Races are scored only when one side has no pieces left and the other has a passed pawn.
  // Otherwise the row shows a zero difference.
  if ((p.counts[kWhite][0] == 0 && record.passed_files[kBlack]) ||
      (p.counts[kBlack][0] == 0 && record.passed_files[kWhite]))
    ScorePawnRaces(tree, GameWtm);
  PrintMasked(kShowGeneral, "pawn races.....%s", ScoreText(tree->score_eg - eg_before).text);
  PrintMasked(kShowGeneral, "  +--------------------------+--------------------------+\n");
  // This is the full evaluation's own result, not a sum of the rows, whose blended values are each
  // rounded by integer division.
  PrintMasked(kShowGeneral, "total..........%s\n", ScoreText(total).text);
  return 1;
}
