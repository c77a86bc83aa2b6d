// The root move list: building and ordering, new best moves, re-ordering
// after an iteration and the scratch-ply legality test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/make_move.h"
#include "board/notation.h"
#include "control/game_state.h"
#include "search/root_moves.h"
#include "search/search_globals.h"
#include "search/spin_lock.h"
#include "search/transposition.h"
#include "test_support.h"

namespace {

class RootMoves : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_ = TestBlock();
    if (!TranspositionTable) AllocateHashTablesAtStartup();
    NoiseLevel = 1000000000;
    DisplayOptions = 0;
    SavedPrincipalVariation.length = 0;
    SavedPrincipalVariation.depth = 0;
    LastMovePlayed = 0;
  }
  int Position(const char* fen) {
    const int side = SetupFen(tree_, fen);
    tree_->ply_state[1] = tree_->ply_state[0];
    WipeHashTables();
    return side;
  }
  MoveCode Move(const char* text, int side, int ply = 1) {
    char word[16];
    snprintf(word, sizeof(word), "%s", text);
    return ParseMoveText(tree_, word, ply, side, 1, 0);
  }
  SearchBlock* tree_ = nullptr;
};

TEST_F(RootMoves, ListHoldsTheLegalMovesWithTheStoredLineFirst) {
  const int side = Position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  PrepareRootMoves(side);
  EXPECT_EQ(RootMoveCount, 20);
  EXPECT_EQ(RootMoveTable[0].status, 0);
  for (int i = 1; i < RootMoveCount; i++) EXPECT_EQ(RootMoveTable[i].status, kRootLate);
  EXPECT_EQ(EasyMoveFlag, 0);

  // A weak move of the stored line is still tried first.
  SavedPrincipalVariation.moves[1] = Move("h3", side);
  SavedPrincipalVariation.length = 1;
  PrepareRootMoves(side);
  EXPECT_EQ(RootMoveTable[0].move, SavedPrincipalVariation.moves[1]);
  EXPECT_EQ(EasyMoveFlag, 0);  // the bonus does not count for the easy-move test
}

TEST_F(RootMoves, PinnedAndCheckedPositionsKeepOnlyLegalMoves) {
  // One flight square: the list has one entry.
  int side = Position("k7/8/1K6/8/8/8/8/7R b - - 0 1");
  PrepareRootMoves(side);
  ASSERT_EQ(RootMoveCount, 1);
  EXPECT_EQ(RootMoveTable[0].move, Move("Kb8", side));
  // The knight on e2 is pinned to its king.
  side = Position("4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1");
  PrepareRootMoves(side);
  for (int i = 0; i < RootMoveCount; i++) EXPECT_NE(MovePiece(RootMoveTable[i].move), kKnight);
  EXPECT_EQ(RootMoveCount, 4);  // Kd1 Kd2 Kf1 Kf2
}

TEST_F(RootMoves, AClearRecaptureIsAnEasyMove) {
  // White's queen has just taken Black's on d8; Kxd8 stands far above the rest.
  const int side = Position("rnbQkbnr/ppp1pppp/8/8/8/8/PPPPPPPP/RNB1KBNR b KQkq - 0 1");
  LastMovePlayed = EncodeMove(3, 59, kQueen, kQueen);
  PrepareRootMoves(side);
  EXPECT_EQ(RootMoveTable[0].move, Move("Kxd8", side));
  EXPECT_EQ(EasyMoveFlag, 1);
}

TEST_F(RootMoves, NewBestMovesToTheFrontAndBecomesTheRootLine) {
  const int side = Position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  RootSideToMove = side;
  PrepareRootMoves(side);
  RootMoveEntry before[kRootMoveTableRoom];
  memcpy(before, RootMoveTable, sizeof(before));
  const MoveCode move = RootMoveTable[5].move;
  tree_->current_move[1] = move;
  PlayMove(tree_, 1, move, side);
  tree_->pv[1].moves[1] = move;
  tree_->pv[1].moves[2] = Move("e5", 1 - side, 2);
  tree_->pv[1].length = 2;
  tree_->pv[1].source = 0;
  SharedStore(AbandonSearchFlag, 0);
  EasyMoveFlag = 1;
  CurrentIteration = 6;
  AcceptNewRootBest(tree_, 20, 100);
  EXPECT_EQ(RootMoveTable[0].move, move);
  for (int i = 1; i <= 5; i++) EXPECT_EQ(RootMoveTable[i].move, before[i - 1].move);
  EXPECT_EQ(RootMoveTable[6].move, before[6].move);
  EXPECT_EQ(EasyMoveFlag, 0);
  EXPECT_EQ(BestMoveChangeIteration, 6);
  EXPECT_EQ(block0->pv[0].length, 2);
  EXPECT_EQ(block0->pv[0].moves[2], tree_->pv[1].moves[2]);
  TakeBackMove(tree_, 1, move, side);
  // The line as seen from the root.
  EXPECT_EQ(std::string(KibitzText), std::string(" ") + MoveToShortAlgebraic(tree_, move, 1, side) + " e5");
  PlayMove(tree_, 1, move, side);

  // A fail high keeps only the move itself as the line.
  const MoveCode other = RootMoveTable[3].move;
  TakeBackMove(tree_, 1, move, side);
  tree_->current_move[1] = other;
  PlayMove(tree_, 1, other, side);
  AcceptNewRootBest(tree_, 150, 100);
  EXPECT_EQ(RootMoveTable[0].move, other);
  EXPECT_EQ(block0->pv[0].length, 1);
  EXPECT_EQ(block0->pv[0].moves[1], other);
  EXPECT_EQ(block0->pv[0].depth, 6);
  TakeBackMove(tree_, 1, other, side);
}

TEST_F(RootMoves, AfterAnIterationMovesSortBySubtreeAndGetTheirFlags) {
  const int side = Position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  PrepareRootMoves(side);
  const int n = RootMoveCount;  // 20
  for (int i = 0; i < n; i++) {
    RootMoveTable[i].nodes = static_cast<uint64_t>(i) * 100;
    RootMoveTable[i].status |= kRootSearched | (i == 0 ? kRootFailHigh1 : 0);
  }
  RootMoveTable[0].nodes = 3000;
  const MoveCode best = RootMoveTable[0].move;
  const MoveCode biggest = RootMoveTable[n - 1].move;
  ReorderRootMovesAfterIteration();
  EXPECT_EQ(RootMoveTable[0].move, best);
  EXPECT_EQ(RootMoveTable[1].move, biggest);
  EXPECT_EQ(RootMoveTable[0].status, kRootBigSubtree);  // fail and searched bits gone
  // 1900..1100 nodes exceed a third of 3000: the first nine after the best.
  for (int i = 1; i < n; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ((RootMoveTable[i].status & kRootBigSubtree) != 0, i <= 9);
    EXPECT_EQ((RootMoveTable[i].status & kRootLate) != 0, true);  // late from the list, and index > n / 4
    EXPECT_EQ(RootMoveTable[i].nodes, 0u);
  }
}

TEST_F(RootMoves, ScratchPlyLegalityLeavesThePositionAlone) {
  const int side = Position("4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1");
  const BoardState before = tree_->position;
  EXPECT_EQ(IsLegalAtScratchPly(tree_, 1, side, Move("Kd2", side)), 1);
  EXPECT_EQ(IsLegalAtScratchPly(tree_, 1, side, EncodeMove(12, 29, kKnight)), 0);  // pinned Nf4
  EXPECT_EQ(IsLegalAtScratchPly(tree_, 1, side, EncodeMove(4, 20, kKing)), 0);     // not a king step
  EXPECT_EQ(IsLegalAtScratchPly(tree_, 1, side, 0), 0);
  EXPECT_TRUE(SamePosition(before, tree_->position));
}

}  // namespace
