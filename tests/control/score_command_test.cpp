// Golden `score` breakdowns. Every number below was worked out by hand from
// the term definitions (start position: material 5 = the side-to-move bonus,
// pawns 8/40 = duos 32/64 less d2/e2 square values, knights -31 each, and so on;
// rook ending: drive 100 - 10 x (4 - 3) on d5; pawn race: 575 - 10 x 3 for the
// h-pawn the bare king cannot catch; king safety: shelter defects 4 on f-h and
// pressure 3 + 3 give KingSafetyTable[4][6] = 75).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "board/score.h"
#include "control/engine_process.h"
#include "control/game_state.h"
#include "eval/eval_test_support.h"

namespace {

// A position and the complete output expected for it. The comparison is exact, so column widths,
// blanks and line ends count as much as the numbers.
struct GoldenScore {
  const char* fen;
  const char* text;
};

// The black columns are in White's view too, so a row's first number is the sum of both comp
// values: passed pawns in the third entry give 1.52 - 2.52 = -1.00. Comp lies between mg and eg
// according to the pieces left: it equals mg in the start position, equals eg in the pawn race,
// and is 0.22 between 0.41 and 0.21 in the rook ending. The total need not be the sum of the rows:
// the rook ending shows 6.24 + 0.22 = 6.46 but totals 7.17.
const GoldenScore kGolden[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     "note: scores are for the white side\n"
     "                        +-----------white----------+-----------black----------+\n"
     "material.......   0.05  |    comp     mg      eg   |    comp     mg      eg   |\n"
     "pawns..........   0.00  |    0.08    0.08    0.40  |   -0.08   -0.08   -0.40  |\n"
     "passed pawns...   0.00  |    0.00    0.00    0.00  |    0.00    0.00    0.00  |\n"
     "knights........   0.00  |   -0.62   -0.62   -0.62  |    0.62    0.62    0.62  |\n"
     "bishops........   0.00  |    0.04    0.04    0.40  |   -0.04   -0.04   -0.40  |\n"
     "rooks..........   0.00  |   -0.30   -0.30   -0.30  |    0.30    0.30    0.30  |\n"
     "queens.........   0.00  |    0.00    0.00    0.00  |    0.00    0.00    0.00  |\n"
     "kings..........   0.00  |   -0.41   -0.41   -0.40  |    0.41    0.41    0.40  |\n"
     "development....   0.00  |   -0.44   -0.44    0.00  |    0.44    0.44    0.00  |\n"
     "pawn races.....   0.00  +--------------------------+--------------------------+\n"
     "total..........   0.05\n"},
    {"8/8/8/3k4/8/8/8/R3K3 w - - 0 1",
     "note: scores are for the white side\n"
     "                        +-----------white----------+-----------black----------+\n"
     "material.......   6.24  |    comp     mg      eg   |    comp     mg      eg   |\n"
     "pawns..........   0.00  |    0.00    0.00    0.00  |    0.00    0.00    0.00  |\n"
     "passed pawns...   0.00  |    0.00    0.00    0.00  |    0.00    0.00    0.00  |\n"
     "knights........   0.00  |    0.00    0.00    0.00  |    0.00    0.00    0.00  |\n"
     "bishops........   0.00  |    0.00    0.00    0.00  |    0.00    0.00    0.00  |\n"
     "rooks..........   0.22  |    0.22    0.41    0.21  |    0.00    0.00    0.00  |\n"
     "queens.........   0.00  |    0.00    0.00    0.00  |    0.00    0.00    0.00  |\n"
     "kings..........   0.00  |    0.00    0.00    0.00  |    0.00    0.00    0.00  |\n"
     "development....   0.00  |    0.00    0.00    0.00  |    0.00    0.00    0.00  |\n"
     "pawn races.....   0.00  +--------------------------+--------------------------+\n"
     "total..........   7.17\n"},
    {"8/8/8/7P/8/p7/8/k6K w - - 0 1",
     "note: scores are for the white side\n"
     "                        +-----------white----------+-----------black----------+\n"
     "material.......   0.05  |    comp     mg      eg   |    comp     mg      eg   |\n"
     "pawns..........  -0.04  |   -0.21   -0.12   -0.21  |    0.17    0.08    0.17  |\n"
     "passed pawns...  -1.00  |    1.52    1.00    1.52  |   -2.52   -1.40   -2.52  |\n"
     "knights........   0.00  |    0.00    0.00    0.00  |    0.00    0.00    0.00  |\n"
     "bishops........   0.00  |    0.00    0.00    0.00  |    0.00    0.00    0.00  |\n"
     "rooks..........   0.00  |    0.00    0.00    0.00  |    0.00    0.00    0.00  |\n"
     "queens.........   0.00  |    0.00    0.00    0.00  |    0.00    0.00    0.00  |\n"
     "kings..........   0.00  |   -0.40    0.00   -0.40  |    0.40    0.00    0.40  |\n"
     "development....   0.00  |    0.00    0.00    0.00  |    0.00    0.00    0.00  |\n"
     "pawn races.....   5.45  +--------------------------+--------------------------+\n"
     "total..........   4.49\n"},
    {"6k1/5p1p/6pP/8/8/8/5PP1/3QR1K1 w - - 0 1",
     "note: scores are for the white side\n"
     "                        +-----------white----------+-----------black----------+\n"
     "material.......  16.06  |    comp     mg      eg   |    comp     mg      eg   |\n"
     "pawns..........   0.45  |    0.24    0.18    0.26  |    0.21    0.15    0.23  |\n"
     "passed pawns...   0.00  |    0.00    0.00    0.00  |    0.00    0.00    0.00  |\n"
     "knights........   0.00  |    0.00    0.00    0.00  |    0.00    0.00    0.00  |\n"
     "bishops........   0.00  |    0.00    0.00    0.00  |    0.00    0.00    0.00  |\n"
     "rooks..........   0.43  |    0.43    0.59    0.39  |    0.00    0.00    0.00  |\n"
     "queens.........   0.00  |    0.00    0.00    0.00  |    0.00    0.00    0.00  |\n"
     "kings..........   0.17  |   -0.15    0.00   -0.20  |    0.32    0.75    0.20  |\n"
     "development....   0.00  |    0.00    0.00    0.00  |    0.00    0.00    0.00  |\n"
     "pawn races.....   0.00  +--------------------------+--------------------------+\n"
     "total..........  17.14\n"},
};

}  // namespace

// All golden positions have White to move, where the mover's view and White's view agree; the next
// test covers the other side.
TEST(ScoreCommand, PrintsHandComputedBreakdowns) {
  SearchBlock* tree = TestBlock();
  for (const GoldenScore& g : kGolden) EXPECT_EQ(ScoreOutput(tree, g.fen), g.text) << g.fen;
}

TEST(ScoreCommand, TotalIsTheEvaluationInWhitesView) {
  SearchBlock* tree = TestBlock();
  // The last golden position with Black to move, so a missing change of sign would turn a large
  // plus into a large minus.
  const char* fen = "6k1/5p1p/6pP/8/8/8/5PP1/3QR1K1 b - - 0 1";
  const std::string text = ScoreOutput(tree, fen);
  const int black_view = EvaluateFen(tree, fen);
  char expected[64];
  // The evaluation is in hundredths of a pawn from the mover's side. A black_view of -1700, for
  // example, becomes 17.00, padded to the seven columns of the printed total.
  snprintf(expected, sizeof expected, "total..........%7.2f\n", -black_view / 100.0);
  EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST(ScoreCommand, RefusedWhileBusy) {
  SearchBlock* tree = TestBlock();
  // With a valid position on the board, the flag is the only thing left that can cause the
  // refusal.
  SetupFen(tree, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  // Each flag is raised alone, so either must be enough by itself. The checks inside do not abort
  // the test, which guarantees that the flag is lowered again; left at 1, it would make later
  // tests see a busy engine.
  for (int* flag : {&ThinkingFlag, &PonderingFlag}) {
    *flag = 1;
    MessageCapture capture;
    // A refusal is told by the return value 2 alone; the command prints no message of its own.
    EXPECT_EQ(ScoreCommand(tree), 2);
    EXPECT_EQ(capture.Finish(), "");
    *flag = 0;
  }
}

// After `score` the record copy must describe the pawns of the position it
// was run on, so the next evaluation may trust it; in a pawnless position
// too, where the evaluation itself never refreshes the copy.
TEST(ScoreCommand, LeavesPawnRecordMatchingItsKey) {
  SearchBlock* tree = TestBlock();
  // Fills the record with a position where both sides have passed pawns. Without this the pawnless
  // check below could pass on a record that was empty from the start.
  ScoreOutput(tree, "4k3/pp6/8/8/8/8/6PP/4K3 w - - 0 1");
  ScoreOutput(tree, "8/8/8/3k4/8/8/8/R3K3 w - - 0 1");
  // A record left over from the first position would fail here by its key, and on the next line by
  // the passed pawns it still lists.
  EXPECT_EQ(tree->pawn_score.key, PawnRecordKey(tree));
  EXPECT_EQ(tree->pawn_score.passed_files[0] | tree->pawn_score.passed_files[1], 0);

  const std::string fen = "4k3/pp6/8/8/8/8/6PP/4K3 w - - 0 1";
  ScoreOutput(tree, fen);
  // A copy by value, since the evaluation below overwrites the record in the tree.
  const PawnStructureRecord after_score = tree->pawn_score;
  // With one bit flipped, the key no longer fits the position, so the evaluation cannot reuse what
  // `score` left and must work the pawns out again.
  tree->pawn_score.key ^= 1;  // force a fresh computation
  const int fresh = EvaluateFen(tree, fen);
  // Equal keys also show that the evaluation replaced the altered key, so the fields compared next
  // are freshly computed ones.
  EXPECT_EQ(after_score.key, tree->pawn_score.key);
  EXPECT_EQ(after_score.score_mg, tree->pawn_score.score_mg);
  EXPECT_EQ(after_score.score_eg, tree->pawn_score.score_eg);
  EXPECT_EQ(after_score.passed_files[1], tree->pawn_score.passed_files[1]);
  // Now the other direction: the evaluation runs straight after `score` with the record untouched,
  // and must reach the same value as the fresh computation.
  ScoreOutput(tree, fen);
  EXPECT_EQ(EvaluateFen(tree, fen), fresh);
}

namespace {

// Rows of a filed report, each inside its range: the king-safety table they
// built reached 40140 centipawns, beyond the mate scores, so `sd 3` reported
// a mate for 1. e4 and printed hundreds of megabytes of fail-high lines, and
// `score` showed the king term and the total as infinity.
constexpr char kReportedRows[] =
    "personality  22 32 15\n"
    "personality  53 0 3 3 2 1 0 0 4\n"
    "personality  54 1 31 20 0\n"
    "personality  94 0 1 2 3100 60 40 10 0 0 0 0 0 0 10 40 60\n"
    "personality  95 0 1 2 3 4 5 11 20 32 47 640 -20 20 0 60 600\n"
    "personality 112       0\n";
// Far beyond what either step needs, so that only a step that never ends
// runs into it; and far beyond the few kilobytes a depth-3 search prints.
constexpr double kStepLimit = 120;
constexpr size_t kOutputCap = 1 << 20;

// The text of the value v as the search and `score` print it.
std::string Pawns(int v) {
  char text[16];
  snprintf(text, sizeof text, "%7.2f", v / 100.0);
  return text;
}

// Whether text, read by format, holds a number of pawns within the bound.
bool WithinTheBound(const char* text, const char* format) {
  double pawns;
  return sscanf(text, format, &pawns) == 1 && std::isfinite(pawns) && std::fabs(pawns) <= kEvaluationLimit / 100.0;
}

}  // namespace

TEST(ScoreCommand, ReportedPersonalitySearchesAndScoresBelowMate) {
  const std::string dir = MakeTempDirectory();
  const std::string file = dir + "/reported.cpf";
  FILE* f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fprintf(f, "%sexit\n", kReportedRows);
  fclose(f);
  for (const std::string& load : {std::string(kReportedRows), "personality load " + file + "\n"}) {
    EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, dir);
    engine.Send("ponder off\nnoise 0\n" + load);
    engine.Mark();
    const size_t from = engine.MarkPosition();
    engine.Send("sd 3\ngo\n");
    const auto ended_or_flooded = [&](const std::string& t) {
      return t.find("time used:", from) != std::string::npos || t.size() - from > kOutputCap;
    };
    ASSERT_TRUE(engine.WaitFor(ended_or_flooded, kStepLimit)) << load;
    const std::string search = engine.Output().substr(from);
    ASSERT_LT(search.size(), kOutputCap) << load;
    ASSERT_NE(search.find("time used:"), std::string::npos) << load << search;
    EXPECT_EQ(search.find("Mat"), std::string::npos) << load << search;
    EXPECT_EQ(search.find("infnty"), std::string::npos) << load << search;
    // The last iteration's score is an evaluation, not a mate.
    const size_t last = search.find(" 3-> ");
    ASSERT_NE(last, std::string::npos) << search;
    EXPECT_TRUE(WithinTheBound(search.c_str() + last, " 3-> %*s %lf")) << search;

    // After 1. e4 e5 2. Nf3 the white king's term is held at the bound.
    engine.Mark();
    engine.Send("setboard rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2\nscore\n");
    const size_t score_from = engine.MarkPosition();
    const auto total_printed = [&](const std::string& t) {
      const size_t total = t.find("total..........", score_from);
      return total != std::string::npos && t.find('\n', total) != std::string::npos;
    };
    ASSERT_TRUE(engine.WaitFor(total_printed, kStepLimit)) << engine.Output();
    const std::string score = engine.Output().substr(score_from);
    EXPECT_EQ(score.find("infnty"), std::string::npos) << score;
    EXPECT_EQ(score.find("Mat"), std::string::npos) << score;
    EXPECT_NE(score.find("kings..........-237.87  | " + Pawns(-kEvaluationLimit) + " " + Pawns(-kEvaluationLimit) +
                         "   -0.40  |   62.13   62.13    0.40  |\n"),
              std::string::npos)
        << score;
    EXPECT_TRUE(WithinTheBound(score.c_str() + score.find("total.........."), "total.......... %lf")) << score;
    engine.Send("quit\n");
    EXPECT_EQ(engine.WaitExit(kStepLimit), 0);
  }
}
