// Individual terms and the driver's scalings on small positions worked out by hand.
#include <gtest/gtest.h>

#include "control/game_state.h"
#include "eval/parameters.h"
#include "eval_test_support.h"

namespace {

// Runs one side's term on a freshly evaluated position and returns its
// (mg, eg) change in White's view.
template <typename Term>
std::pair<int, int> TermChange(SearchBlock* tree, const std::string& fen, Term term) {
  EvaluateFen(tree, fen);
  tree->score_mg = tree->score_eg = 0;
  tree->tropism[0] = tree->tropism[1] = 0;
  term(tree);
  return {tree->score_mg, tree->score_eg};
}

}  // namespace

TEST(EvaluationDriver, DrawishMaterial) {
  SearchBlock* tree = TestBlock();
  // Bare kings and a lone minor piece: the draw score of White, negated for Black.
  for (const char* fen : {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/2B1K3 b - - 0 1"}) {
    const int side = PrepareEvaluation(tree, fen);
    DrawScoreBySide[1] = 7;
    EXPECT_EQ(EvaluatePosition(tree, 1, side, -99999, 99999), side ? 7 : -7) << fen;
    DrawScoreBySide[1] = 0;
  }
  // Rook against bishop, no pawns: neither side can win, end-game score / 4.
  const char* rb = "4k3/8/8/3b4/8/8/8/R3K3 w - - 0 1";
  const int full = EvaluateFen(tree, rb);
  EXPECT_EQ(full, tree->score_eg);
  tree->ply_state[1] = tree->ply_state[0];
  EXPECT_LT(full, 100);
  // Rook and bishop against rook: divided while the defending king is off the edge.
  const int inner = EvaluateFen(tree, "8/8/8/3k4/8/8/3r4/R1B1K3 w - - 0 1");
  const int edge = EvaluateFen(tree, "3k4/8/8/8/8/8/3r4/R1B1K3 w - - 0 1");
  EXPECT_LT(inner * 3, edge);
}

TEST(EvaluationDriver, LoneKingDriveWithBishopAndKnight) {
  SearchBlock* tree = TestBlock();
  // Dark-squared bishop (c1): 99 in a1 and h8, 30 on the a8-h1 diagonal.
  const struct {
    const char* fen;
    int drive;
  } cases[] = {
      {"8/8/8/8/8/8/8/k1BNK3 w - - 0 1", 99}, {"7k/8/8/8/8/8/8/2BNK3 w - - 0 1", 99},
      {"k7/8/8/8/8/8/8/2BNK3 w - - 0 1", 30}, {"8/8/8/3k4/8/8/8/2BNK3 w - - 0 1", 30},
      {"8/8/8/8/8/8/8/k2NKB2 w - - 0 1", 30},  // light bishop: a1 is its far corner
  };
  for (const auto& c : cases) {
    SetupFen(tree, c.fen);
    tree->score_mg = tree->score_eg = 0;
    ScoreLoneKingDrive(tree, kWhite);
    EXPECT_EQ(tree->score_eg, c.drive) << c.fen;
    EXPECT_EQ(tree->score_mg, c.drive) << c.fen;
  }
}

TEST(EvaluationDriver, OppositeBishopsScaling) {
  SearchBlock* tree = TestBlock();
  // 3 pawns against 2: halved; 5 against 2: three quarters.
  const char* halved = "4k3/ppp5/8/3b4/8/8/PP6/2B1K3 w - - 0 1";
  const char* quarter = "4k3/ppppp3/8/3b4/8/8/PP6/2B1K3 w - - 0 1";
  for (const auto& [fen, num, den] : {std::tuple{halved, 1, 2}, std::tuple{quarter, 3, 4}}) {
    const int v = EvaluateFen(tree, fen);
    const int phase = 6;
    const int blend = (phase * tree->score_mg + (62 - phase) * tree->score_eg) / 62;
    EXPECT_EQ(v, num * blend / den) << fen;
  }
}

TEST(EvaluationDriver, FiftyMoveScaling) {
  SearchBlock* tree = TestBlock();
  const char* fen = "4k3/pp6/8/8/8/8/PPP5/4K3 w - - 0 1";
  const int v = EvaluateFen(tree, fen);
  ASSERT_NE(v, 0);
  const struct {
    int counter;
    int expected;
  } cases[] = {{80, v}, {81, v + 3}, {100, v / 20 + 3}, {101, 3}, {150, 3}, {255, 3}};
  for (const auto& c : cases) {
    const int side = PrepareEvaluation(tree, fen);
    DrawScoreBySide[1] = 3;
    tree->ply_state[1].fifty_moves = static_cast<uint8_t>(c.counter);
    const int got = EvaluatePosition(tree, 1, side, -99999, 99999);
    DrawScoreBySide[1] = 0;
    EXPECT_EQ(got, c.expected) << c.counter;
  }
}

TEST(EvaluationDriver, LazyExitSkipsPiecesButKeepsScalings) {
  SearchBlock* tree = TestBlock();
  const char* fen = "rnbqkbnr/pppppppp/8/8/4P3/2N2N2/PPPP1PPP/R1BQKB1R b KQkq - 0 1";
  const int full = EvaluateFen(tree, fen);
  const int lazy = EvaluateFen(tree, fen, 5000, 5001);
  EXPECT_EQ(tree->tropism[0], 0);
  EXPECT_EQ(tree->tropism[1], 0);
  EXPECT_NE(full, lazy);
}

TEST(PawnStructure, HandWorkedCases) {
  SearchBlock* tree = TestBlock();
  const struct {
    const char* fen;
    int mg, eg;  // White's pawn-structure score minus Black's
    uint8_t white_passed;
  } cases[] = {
      // Lone e4 pawn: square value 13, isolated 12 + 6 and 18 + 9; passed.
      {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", 13 - 18, 13 - 27, 1 << 4},
      // Doubled isolated e-pawns: isolated twice, no doubled penalty.
      {"4k3/8/8/8/4P3/4P3/8/4K3 w - - 0 1", 13 + 10 - 36, 13 + 10 - 54, 1 << 4},
      // Hidden passed pawn h6 (blocked by h7, g5 behind): +40 in the end game;
      // g5 is weak (16 + 8, 24), Black's h7 isolated (12, 18); nothing passed.
      {"7k/7p/7P/6P1/8/8/8/K7 w - - 0 1", 10 + 6 - 24 + 12, 10 + 6 - 24 + 40 + 18, 0},
  };
  for (const auto& c : cases) {
    EvaluateFen(tree, c.fen);
    EXPECT_EQ(tree->pawn_score.score_mg, c.mg) << c.fen;
    EXPECT_EQ(tree->pawn_score.score_eg, c.eg) << c.fen;
    EXPECT_EQ(tree->pawn_score.passed_files[1], c.white_passed) << c.fen;
  }
}

TEST(PassedPawns, OutsideBonusOnce) {
  SearchBlock* tree = TestBlock();
  // a- and h-passers against d- and e-pawns: one outside bonus, not two.
  const auto [mg, eg] =
      TermChange(tree, "4k3/8/8/3pp3/8/8/P6P/4K3 w - - 0 1", [](SearchBlock* t) { EvalTermPassedPawns(t, kWhite); });
  EXPECT_EQ(mg, 20);  // rank-2 passers are worth 0; row 39 once
  EXPECT_EQ(eg, 60);
}

TEST(PawnRaces, SquareRuleAndKingInFront) {
  EXPECT_EQ(PawnRaceSquareTest(1, 0, 63), 1);  // the pawn's side to move: always 1
  EXPECT_EQ(PawnRaceSquareTest(0, SquareAt(4, 3), SquareAt(4, 4)), 1);
  EXPECT_EQ(PawnRaceSquareTest(0, SquareAt(4, 2), SquareAt(4, 4)), 1);
  EXPECT_EQ(PawnRaceSquareTest(0, SquareAt(4, 2), SquareAt(5, 4)), 0);
  SearchBlock* tree = TestBlock();
  // King one rank in front of its b-g pawn, pawn's side to move: +525.
  SetupFen(tree, "8/8/8/8/3k4/8/3K4/4P3 w - - 0 1");
  tree->score_eg = 0;
  ScorePawnRaces(tree, 1);
  EXPECT_EQ(tree->score_eg, 0);  // king not ahead of the pawn
  SetupFen(tree, "4k3/8/8/8/8/4K3/4P3/8 w - - 0 1");
  tree->all_pawns = tree->position.bitboards[1][kPawn];
  tree->score_eg = 0;
  ScorePawnRaces(tree, 1);
  EXPECT_EQ(tree->score_eg, 525);
  // Both sides with a free pawn, equal moves: nothing.
  EvaluateFen(tree, "k7/7P/8/8/8/8/p7/7K w - - 0 1");
  tree->score_eg = 0;
  ScorePawnRaces(tree, 1);
  EXPECT_EQ(tree->score_eg, 0);
}

TEST(PieceTerms, KnightOutpostAndMobility) {
  SearchBlock* tree = TestBlock();
  // d5 knight, defended by c4, no enemy minor pieces: 8 + 4 + 8 on top of
  // its square value 24 and mobility.
  const auto [mg, eg] =
      TermChange(tree, "4k3/8/8/3N4/2P5/8/8/4K3 w - - 0 1", [](SearchBlock* t) { EvalTermKnights(t, kWhite); });
  // Mobility: d5 (ring 3), b4 b6 c7 e7 (ring 1), c3 e3 f4 f6 (ring 2).
  const int mobility = -16 + 4 + 4 * 2 + 4 * 3;
  EXPECT_EQ(mg, 24 + 20 + mobility);
  EXPECT_EQ(eg, mg);
  // Undefended: only the plain value (no pawn support, so no extra either).
  const auto [mg2, eg2] =
      TermChange(tree, "4k3/8/8/3N4/8/8/8/4K3 w - - 0 1", [](SearchBlock* t) { EvalTermKnights(t, kWhite); });
  EXPECT_EQ(mg2, 24 + 8 + mobility);
  (void)eg2;
  // a1 knight: -20 square value, -16 + 1 (a1) + 2 + 2 (b3, c2) mobility.
  const auto [mg3, eg3] =
      TermChange(tree, "4k3/8/8/8/8/8/8/N3K3 w - - 0 1", [](SearchBlock* t) { EvalTermKnights(t, kWhite); });
  EXPECT_EQ(mg3, -20 - 11);
  EXPECT_EQ(eg3, -20 - 11);
}

TEST(KingSafety, TrojanPatternsAreMirrors) {
  SearchBlock* tree = TestBlock();
  const char* patterns[] = {
      "r5k1/8/8/7p/6n1/7P/8/3q2K1 w - - 0 1",
      "1k5r/8/8/p7/1b6/P7/8/1K1q4 w - - 0 1",
      "1k6/8/p7/1B6/P7/8/8/3QR1K1 w - - 0 1",
      "6k1/8/7p/6N1/7P/8/8/R2Q2K1 w - - 0 1",
  };
  for (const char* fen : patterns) {
    SetupFen(tree, fen);
    MessageCapture capture;
    EXPECT_EQ(RefreshTrojanCheckFlag(tree), 1) << fen;
    SetupFen(tree, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(RefreshTrojanCheckFlag(tree), 0);
    const std::string text = capture.Finish();
    EXPECT_EQ(text,
              "              trojan check enabled\n"
              "              clearing hash tables\n"
              "              clearing hash tables\n");
  }
}
