/*
 * Calls CaptureSearch, CaptureSearchWithChecks and CaptureSearchInCheck directly on small
 * positions and checks their scores, the backed-up line and the node count. In each test Setup
 * runs before a search: it loads the position, copies the root state to ply 1, clears the per-ply
 * fields and returns the side to move, 1 for White and 0 for Black. Scores are from the view of
 * the side passed in.
 */
#include <gtest/gtest.h>

#include "board/make_move.h"
#include "eval/evaluate.h"
#include "search/quiescence.h"
#include "search/search_fixture.h"
#include "search/transposition.h"

namespace {

using Quiescence = SearchFunctionTest;

TEST_F(Quiescence, WinsAHangingQueenAndBacksUpTheCapture) {
  const int side = Setup("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
  const MoveCode capture = EncodeMove(28, 35, kPawn, kQueen);
  PlayMove(tree, 1, capture, side);
  // The static score after exd5 is taken for Black at ply 2 and negated, because the search
  // reports it for White.
  const int after = -EvaluatePosition(tree, 2, 1 - side, -kInf, kInf);
  TakeBackMove(tree, 1, capture, side);
  EXPECT_EQ(CaptureSearch(tree, -kInf, kInf, side, 1), after);
  EXPECT_EQ(tree->pv[0].moves[1], capture);
  EXPECT_EQ(tree->pv[0].length, 1);
}

TEST_F(Quiescence, PlyLimitAndKingCaptureReturnBeta) {
  int side = Setup("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  EXPECT_EQ(CaptureSearch(tree, -5, 77, side, 64), 77);
  EXPECT_EQ(CaptureSearchWithChecks(tree, -5, 77, side, 64), 77);
  EXPECT_EQ(CaptureSearchInCheck(tree, -5, 77, side, 64), 77);
  // At ply 64 the functions return before they count a node.
  EXPECT_EQ(tree->nodes_searched, 0u);
  // Black steps into the rook's file; White to move can take the king.
  side = Setup("3k4/8/8/8/8/8/4R3/4K3 b - - 0 1");
  const MoveCode illegal = EncodeMove(59, 52, kKing);
  PlayMove(tree, 1, illegal, side);
  EXPECT_EQ(CaptureSearch(tree, -kInf + 1, 30000, 1 - side, 2), 30000);
  EXPECT_EQ(CaptureSearchWithChecks(tree, -kInf + 1, 30000, 1 - side, 2), 30000);
  TakeBackMove(tree, 1, illegal, side);
}

TEST_F(Quiescence, RepetitionAtFirstPlyIsADrawEvenWithCaptures) {
  const int side = Setup("4k3/8/8/3q4/4P3/8/8/4K3 w - - 4 1");
  tree->ply_state[1].fifty_moves = 4;
  DrawScoreBySide[side] = 13;
  // Entry 0 lies four half-moves back: a fifty-move count of 4 just reaches it, while 2 reaches
  // only the dummy key 12345.
  tree->rep_list[side][0] = tree->position.hash_key;
  tree->rep_list[side][1] = 12345;
  tree->rep_index[side] = 2;
  EXPECT_EQ(CaptureSearchWithChecks(tree, -kInf, kInf, side, 1), 13);
  // A repetition behind the last irreversible move does not count.
  tree->ply_state[1].fifty_moves = 2;
  EXPECT_GT(CaptureSearchWithChecks(tree, -kInf, kInf, side, 1), 100);
  tree->rep_index[side] = 0;
}

TEST_F(Quiescence, CheckThatMatesAtFirstPlyScoresMate) {
  const int side = Setup("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  const int checks_before = static_cast<int>(tree->QuiescenceCheckCount);
  // Ra8 mates at ply 2, which scores 2 - kInf for Black and so kInf - 2 for White.
  EXPECT_EQ(CaptureSearchWithChecks(tree, -kInf, kInf, side, 1), kInf - 2);
  EXPECT_EQ(tree->pv[0].moves[1], EncodeMove(0, 56, kRook));
  EXPECT_GT(static_cast<int>(tree->QuiescenceCheckCount), checks_before);
  // Deeper plies try no checks.
  EXPECT_LT(CaptureSearch(tree, -kInf, kInf, side, 1), 1000);
}

TEST_F(Quiescence, InCheckWithoutEvasionIsMateOrStalemate) {
  int side = Setup("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
  EXPECT_EQ(CaptureSearchInCheck(tree, -kInf, kInf, side, 3), 3 - kInf);
  side = Setup("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  DrawScoreBySide[side] = -9;
  // Black has no move, but the queen on f7 does not attack h8, so the draw score comes back
  // instead of a mate score.
  EXPECT_EQ(CaptureSearchInCheck(tree, -kInf, kInf, side, 3), -9);
}

TEST_F(Quiescence, CaptureOfTheLastPieceIsSearchedEvenWhenItLosesTheQueen) {
  // Qxd5 loses the queen to the e6 pawn; it is searched only when the rook
  // is Black's last piece.
  Setup("4k3/8/4p3/3r4/8/8/8/3QK3 w - - 0 1");
  CaptureSearch(tree, -kInf, kInf, 1, 2);
  EXPECT_GT(tree->nodes_searched, 1u);
  Setup("4k3/8/n3p3/3r4/8/8/8/3QK3 w - - 0 1");
  CaptureSearch(tree, -kInf, kInf, 1, 2);
  // With the knight on a6 the capture is skipped, which leaves only the node itself counted.
  EXPECT_EQ(tree->nodes_searched, 1u);
}

TEST_F(Quiescence, NothingToCaptureReturnsTheStaticScoreOrAlpha) {
  // Blocked pawns, kings far apart: no capture and no check.
  const int side = Setup("k7/8/8/3p4/3P4/8/8/7K w - - 0 1");
  const int stand_pat = EvaluatePosition(tree, 2, side, -kInf, kInf);
  // Below alpha the two differ: CaptureSearch returns the static score, the version with checks
  // returns alpha.
  EXPECT_EQ(CaptureSearch(tree, stand_pat + 50, stand_pat + 100, side, 2), stand_pat);
  EXPECT_EQ(CaptureSearchWithChecks(tree, stand_pat + 50, stand_pat + 100, side, 2), stand_pat + 50);
  EXPECT_EQ(CaptureSearch(tree, stand_pat - 100, stand_pat - 50, side, 2), stand_pat);
}

TEST_F(Quiescence, LeavesThePositionAsItFoundIt) {
  const int side = Setup("r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4");
  const BoardState before = tree->position;
  const int rep[2] = {tree->rep_index[0], tree->rep_index[1]};
  CaptureSearchWithChecks(tree, -kInf, kInf, side, 1);
  EXPECT_TRUE(SamePosition(before, tree->position));
  // The repetition counts lie outside the position, so SamePosition does not cover them.
  EXPECT_EQ(tree->rep_index[0], rep[0]);
  EXPECT_EQ(tree->rep_index[1], rep[1]);
}

}  // namespace
