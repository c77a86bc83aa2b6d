/*
 * Plays moves on a search block and compares the result with known values or with a board rebuilt
 * from its squares. A test sets up a FEN at ply 0, looks a move up among the generated ones and
 * makes it. PlayMove reads the state of its ply and writes the next one, while PlayMoveAtRoot
 * leaves the new state at ply 0. Take-backs run in reverse order with the same move and side.
 * Squares count from a1 = 0 to h8 = 63, and side 1 is White.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/tables.h"
#include "control/game_state.h"
#include "test_support.h"

namespace {

// Looks a move up by its squares and promotion piece. A miss is recorded as a failure, but the
// test goes on with move 0.
MoveCode Find(SearchBlock* tree, int ply, int side, int from, int to, int promotion = 0) {
  MoveCode moves[256];
  int n = GenerateLegalMoves(tree, ply, side, moves);
  for (int i = 0; i < n; i++)
    if (MoveFrom(moves[i]) == from && MoveTo(moves[i]) == to && MovePromotion(moves[i]) == promotion) return moves[i];
  ADD_FAILURE() << "move " << from << "-" << to << " not found";
  return 0;
}

// Every derived field (keys included) must equal a rebuild from the squares.
void ExpectDerivedDataExact(SearchBlock* tree, int ply, const std::string& where) {
  static SearchBlock copy;
  copy.position = tree->position;
  // The rebuild takes no ply, so the state under test goes into slot 0.
  copy.ply_state[0] = tree->ply_state[ply];
  // A side that has castled can hold a negative number, -5 after castling at ply 5. It has no
  // rights left, so the rebuild gets 0.
  for (int s = 0; s < 2; s++)
    if (copy.ply_state[0].castle[s] < 0) copy.ply_state[0].castle[s] = 0;
  RebuildDerivedBoardData(&copy);
  ASSERT_TRUE(SamePosition(copy.position, tree->position)) << where;
}

std::vector<std::string> PerftFens() {
  std::vector<std::string> fens;
  for (const PerftRecord& r : ReadPerftData()) fens.push_back(r.fen);
  return fens;
}

TEST(MakeMove, DoubleStepSetsTargetOnlyBesideAnEnemyPawn) {
  SearchBlock* tree = TestBlock();
  SetupFen(tree, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  PlayMove(tree, 0, Find(tree, 0, 1, 12, 28), 1);
  // No black pawn stands on d4 or f4, so e2-e4 leaves the target at 0, meaning none.
  EXPECT_EQ(tree->ply_state[1].enpassant_target, 0);

  SetupFen(tree, "4k3/3p4/8/4P3/8/8/8/4K3 b - -");
  PlayMove(tree, 0, Find(tree, 0, 0, 51, 35), 0);
  EXPECT_EQ(tree->ply_state[1].enpassant_target, 43);  // d6
  ExpectDerivedDataExact(tree, 1, "after d7-d5");
}

TEST(MakeMove, EnPassantCaptureAndTakeBack) {
  SearchBlock* tree = TestBlock();
  SetupFen(tree, "4k3/8/8/3pP3/8/8/8/4K3 w - d6");
  const BoardState before = tree->position;
  MoveCode ep = Find(tree, 0, 1, 36, 43);
  EXPECT_EQ(MoveCaptured(ep), kPawn);
  PlayMove(tree, 0, ep, 1);
  EXPECT_EQ(tree->position.board[35], 0);
  EXPECT_EQ(tree->position.counts[kBlack][kPawn], 0);
  // One pawn is left, so the pawn key shrinks to that pawn's single key.
  EXPECT_EQ(tree->position.pawn_hash_key, PieceSquareKeys[kWhite][kPawn][43]);
  ExpectDerivedDataExact(tree, 1, "after exd6");
  TakeBackMove(tree, 0, ep, 1);
  EXPECT_TRUE(SamePosition(before, tree->position));
}

TEST(MakeMove, PromotionCaptureOnRookHomeClearsTheRightOnce) {
  SearchBlock* tree = TestBlock();
  SetupFen(tree, "r3k2r/1P6/8/8/8/8/8/4K3 w kq -");
  const BoardState before = tree->position;
  MoveCode m = Find(tree, 0, 1, 49, 56, kQueen);
  PlayMove(tree, 0, m, 1);
  // With the a8 rook gone, 1 is left: the king-side right alone.
  EXPECT_EQ(tree->ply_state[1].castle[kBlack], 1);
  ExpectDerivedDataExact(tree, 1, "after bxa8=Q");
  TakeBackMove(tree, 0, m, 1);
  EXPECT_TRUE(SamePosition(before, tree->position));
}

TEST(MakeMove, CastlingAtAPlyAndAtTheRoot) {
  SearchBlock* tree = TestBlock();
  SetupFen(tree, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  // The move is made at ply 5, so that ply needs the rights that were set up at ply 0.
  tree->ply_state[5] = tree->ply_state[0];
  MoveCode castle = Find(tree, 0, 1, 4, 6);
  PlayMove(tree, 5, castle, 1);
  EXPECT_EQ(tree->ply_state[6].castle[kWhite], -5);
  EXPECT_EQ(tree->position.board[5], kRook);
  EXPECT_EQ(tree->position.board[7], 0);
  TakeBackMove(tree, 5, castle, 1);
  PlayMoveAtRoot(tree, castle, 1);
  EXPECT_EQ(tree->ply_state[0].castle[kWhite], 0);
  ExpectDerivedDataExact(tree, 0, "after O-O at the root");

  SetupFen(tree, "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -");
  PlayMove(tree, 0, Find(tree, 0, 0, 60, 59), 0);
  EXPECT_EQ(tree->ply_state[1].castle[kBlack], 0);
  ExpectDerivedDataExact(tree, 1, "after Kd8");
}

TEST(MakeMove, BishopTakingBishopKeepsItsSquare) {
  SearchBlock* tree = TestBlock();
  SetupFen(tree, "4k3/8/8/3b4/8/1B6/8/4K3 w - -");
  PlayMove(tree, 0, Find(tree, 0, 1, 17, 35), 1);
  // Mover and victim share one mask and one square: setting d5 before clearing it would leave the
  // mask empty.
  EXPECT_EQ(tree->position.bishops_queens, SetMask[35]);
}

// Random games from every perft position: each make is exact against a
// rebuild, and each take-back restores the position bit for bit.
TEST(MakeMove, RandomPlayStaysExactAndTakesBackExactly) {
  SearchBlock* tree = TestBlock();
  std::mt19937 rng(20261221);
  for (const auto& fen : PerftFens()) {
    for (int game = 0; game < 20; game++) {
      int side = SetupFen(tree, fen);
      std::vector<MoveCode> played;
      for (int ply = 0; ply < 60; ply++) {
        MoveCode moves[256];
        int n = GenerateLegalMoves(tree, ply, side, moves);
        // every generated move, legal or not, must take back exactly
        for (int i = 0; i < n; i++) {
          const BoardState before = tree->position;
          PlayMove(tree, ply, moves[i], side);
          ExpectDerivedDataExact(tree, ply + 1, fen);
          TakeBackMove(tree, ply, moves[i], side);
          ASSERT_TRUE(SamePosition(before, tree->position)) << fen;
        }
        // Mate or stalemate ends the game, and rng() % n needs n above zero.
        if (n == 0) break;
        MoveCode m = moves[rng() % n];
        PlayMove(tree, ply, m, side);
        played.push_back(m);
        side = 1 - side;
      }
      // side is now the player to move, so it flips before each take-back. After three plies from
      // White it is Black, and the flip gives White, who made ply 2.
      for (int ply = static_cast<int>(played.size()) - 1; ply >= 0; ply--) {
        side = 1 - side;
        TakeBackMove(tree, ply, played[ply], side);
      }
      static SearchBlock fresh;
      SetupFen(&fresh, fen);
      EXPECT_TRUE(SamePosition(fresh.position, tree->position)) << fen;
    }
  }
}

// A long game at the root never writes past the repetition lists and keeps
// the newest keys.
TEST(MakeMove, LongRootGameKeepsRepetitionListsBounded) {
  SearchBlock* tree = TestBlock();
  int side = SetupFen(tree, "4k1n1/8/8/8/8/8/8/1N2K3 w - -");
  const int shuffle[4][2] = {{1, 18}, {62, 45}, {18, 1}, {45, 62}};
  for (int i = 0; i < 2000; i++) {
    const auto& step = shuffle[i % 4];
    // Read before the move, because the list stores the position being left.
    const uint64_t key = tree->position.hash_key;
    PlayMoveAtRoot(tree, Find(tree, 0, side, step[0], step[1]), side);
    ASSERT_LE(tree->rep_index[side], kRepListSize);
    ASSERT_EQ(tree->rep_list[side][tree->rep_index[side] - 1], key);
    side = 1 - side;
  }
  EXPECT_EQ(tree->ply_state[0].fifty_moves, 255);  // saturates instead of wrapping
}

}  // namespace
