#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "board/bits.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/perft.h"
#include "board/perft_leaf.h"
#include "test_support.h"

namespace {

// Positions where the last-ply shortcut has to get each rule right.
const char* const kTrickyFens[] = {
    "8/8/8/KPp4r/8/8/8/7k w - c6",             // en passant would expose the king along the rank
    "8/8/8/8/k2Pp2Q/8/8/3K4 b - d3",           // the same for Black
    "7k/8/8/8/3pP3/8/8/B5K1 b - e3",           // en passant by a pawn pinned on a diagonal
    "8/8/8/2k5/2pP4/8/B7/4K3 b - d3",          // en passant out of a pawn's check, the bishop behind
    "4k3/4r3/8/8/1b6/8/3N4/r1B1K3 w - -",      // pins along a file, a diagonal and a rank
    "4k3/8/8/8/7b/8/5B2/4K3 w - -",            // a pinned bishop may take its pinner
    "4k3/8/8/8/8/2b5/3P4/4K3 w - -",           // a pinned pawn may take its pinner, not step
    "2b4k/1P6/K7/8/8/8/8/8 w - -",             // a pinned pawn promotes by taking its pinner
    "4k3/4q3/8/8/8/4n3/4N3/4K3 w - -",         // two men in between: no pin
    "4k3/8/8/q7/8/8/3P4/4K3 w - -",            // a pawn pinned on a diagonal cannot step
    "8/8/8/8/r2PK3/8/8/7k w - -",              // a pawn pinned on a rank cannot step
    "4k3/8/8/8/8/8/3K4/r7 w - -",              // the king may not step onto the rook's rank
    "8/8/8/3k4/8/3K4/8/8 w - -",               // the kings guard squares from each other
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",    // castling both ways
    "r3kr2/8/8/8/8/8/8/R3K2R w KQq - 0 1",     // castling through check
    "r3k2r/8/8/8/8/8/3q4/R3K2R w KQkq - 0 1",  // castling out of check
    "1r2k2r/8/8/8/8/8/8/R3K2R w KQk - 0 1",    // b1 attacked: queen side still allowed
    "4k3/8/8/8/1b6/8/8/R3K2R w KQ - 0 1",      // in check from a bishop
    "4k3/8/8/8/8/5n2/8/4K2r w - - 0 1",        // double check
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
};

uint64_t PerftByMaking(SearchBlock* tree, int ply, int depth, int wtm) {
  MoveCode* const first = tree->last[ply - 1];
  MoveCode* end = GenCaptureMoves(tree, ply, wtm, first);
  for (MoveCode* m = first; m < end; m++)
    if (MoveCaptured(*m) == kKing) {
      tree->last[ply] = end;
      return 0;
    }
  tree->last[ply] = end = GenQuietMoves(tree, ply, wtm, end);
  uint64_t leaves = 0;
  for (MoveCode* m = first; m < end; m++) {
    const MoveCode move = *m;
    PlayMove(tree, ply, move, wtm);
    leaves += depth == 1 ? !KingInCheck(tree, wtm) : PerftByMaking(tree, ply + 1, depth - 1, 1 - wtm);
    TakeBackMove(tree, ply, move, wtm);
  }
  return leaves;
}

bool LeafLegal(SearchBlock* tree, int ply, int wtm, const LeafGuard& guard, MoveCode move) {
  return wtm ? LeafMoveIsLegal<kWhite>(tree, ply, guard, move) : LeafMoveIsLegal<kBlack>(tree, ply, guard, move);
}

// Every generated move of every node down to depth: the shortcut's answer
// equals the made move's, and it leaves the position as it found it.
void CompareMoveByMove(SearchBlock* tree, int ply, int depth, int wtm, const char* fen, int& compared) {
  MoveCode* const first = tree->last[ply - 1];
  MoveCode* end = GenCaptureMoves(tree, ply, wtm, first);
  for (MoveCode* m = first; m < end; m++)
    if (MoveCaptured(*m) == kKing) return;
  tree->last[ply] = end = GenQuietMoves(tree, ply, wtm, end);
  const LeafGuard guard = wtm ? PrepareLeafGuard<kWhite>(tree) : PrepareLeafGuard<kBlack>(tree);
  for (MoveCode* m = first; m < end; m++) {
    const MoveCode move = *m;
    PlayMove(tree, ply, move, wtm);
    const bool made_legal = !KingInCheck(tree, wtm);
    if (depth > 1) CompareMoveByMove(tree, ply + 1, depth - 1, 1 - wtm, fen, compared);
    TakeBackMove(tree, ply, move, wtm);
    const BoardState before = tree->position;
    ASSERT_EQ(LeafLegal(tree, ply, wtm, guard, move), made_legal)
        << fen << " ply " << ply << " move from " << MoveFrom(move) << " to " << MoveTo(move);
    ASSERT_TRUE(SamePosition(tree->position, before)) << fen;
    compared++;
  }
}

// Sets up fen; a second king of the side to move goes on extra_king when it is
// a square (a board no set-up accepts, built by hand).
int SetUpPosition(SearchBlock* tree, const char* fen, int extra_king) {
  const int side = SetupFen(tree, fen);
  if (extra_king >= 0) {
    tree->position.board[extra_king] = static_cast<int8_t>(side ? kKing : -kKing);
    RebuildDerivedBoardData(tree);
  }
  tree->ply_state[1] = tree->ply_state[0];
  tree->last[0] = tree->move_list;
  return side;
}

void CompareMoveByMove(SearchBlock* tree, const char* fen, int extra_king) {
  const int side = SetUpPosition(tree, fen, extra_king);
  int compared = 0;
  CompareMoveByMove(tree, 1, 3, side, fen, compared);
  EXPECT_GT(compared, 0) << fen;
}

// The counts and the position left behind equal those of the perft that makes
// every last-ply move.
void CompareCounts(SearchBlock* tree, const char* fen, int extra_king) {
  for (int depth = 1; depth <= 4; depth++) {
    const int side = SetUpPosition(tree, fen, extra_king);
    const uint64_t expected = PerftByMaking(tree, 1, depth, side);
    const BoardState reference = tree->position;
    SetUpPosition(tree, fen, extra_king);
    PerftLeafCount = 0;
    PerftCountLeaves(tree, 1, depth, side);
    EXPECT_EQ(PerftLeafCount, expected) << fen << " depth " << depth;
    EXPECT_TRUE(SamePosition(tree->position, reference)) << fen << " depth " << depth;
  }
}

TEST(PerftLeaf, AgreesWithMakingEveryMoveOnTrickyPositions) {
  SearchBlock* tree = TestBlock();
  for (const char* fen : kTrickyFens) {
    CompareMoveByMove(tree, fen, -1);
    if (HasFatalFailure()) return;
  }
}

TEST(PerftLeaf, CountsAndFinalPositionMatchMakingEveryLeaf) {
  SearchBlock* tree = TestBlock();
  for (const char* fen : kTrickyFens) CompareCounts(tree, fen, -1);
}

// With two kings, taking back a move of the one not on the king square puts
// the king square there, and the moves after it are judged by that king.
// Black moves its kings a1 first, then h8, which the rook attacks: the pawn
// steps that follow count for nothing. The shortcut must step aside.
TEST(PerftLeaf, TwoKingsOfOneSideOnAHandBuiltBoard) {
  SearchBlock* tree = TestBlock();
  const char* fen = "8/1p6/8/8/8/4K3/7R/k7 b - -";
  const int h8 = SquareAt(7, 7);
  SetUpPosition(tree, fen, h8);
  ASSERT_EQ(CountBits(tree->position.bitboards[kBlack][kKing]), 2);
  ASSERT_EQ(tree->position.king_square[kBlack], 0);
  CompareCounts(tree, fen, h8);
}

}  // namespace
