#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board/make_move.h"
#include "control/game_state.h"
#include "search/move_picker.h"
#include "search/node_search.h"
#include "search/quiescence.h"
#include "search/search_fixture.h"
#include "search/transposition.h"

namespace {

class NodeSearch : public SearchFunctionTest {
 protected:
  void SetUp() override {
    SearchFunctionTest::SetUp();
    SearchNodeBudget = 0;
  }
  // The abort test leaves a budget and a time check at every node behind; both would stop later
  // searches. The huge interval pushes the next time check out of reach. Setting the counts to 0
  // empties both repetition lists without erasing their entries.
  void TearDown() override {
    AbandonSearchFlag = 0;
    SearchNodeBudget = 0;
    TimeCheckCountdown = TimeCheckInterval = 1 << 30;
    tree->rep_index[0] = tree->rep_index[1] = 0;
  }
  // Hides the base version to add the full root window, so a test that searches twice gets it
  // afresh for each position.
  int Setup(const char* fen) {
    const int side = SearchFunctionTest::Setup(fen);
    RootWindowLow = -kInf;
    RootWindowHigh = kInf;
    return side;
  }
  // The node at ply 1 with the root's full window, as an iteration sees it.
  int Search(int side, int depth) { return SearchNodeAlphaBeta(tree, -kInf, kInf, side, depth, 1, 1); }
};

// A mated node at ply p scores p - kInf, and the sign flips on the way up. Mate in one leaves the
// loser mated at ply 2, so the root gets kInf - 2; mate in two gives kInf - 4. Faster mates thus
// score higher.
TEST_F(NodeSearch, FindsMateInOneAndMateInTwo) {
  int side = Setup("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  EXPECT_EQ(Search(side, 2), kInf - 2);
  EXPECT_EQ(tree->pv[0].moves[1], EncodeMove(0, 56, kRook));
  // Two rooks: Rb7, then Ra8 mate (mate at ply 4).
  side = Setup("7k/8/8/8/8/8/R7/1R4K1 w - - 0 1");
  EXPECT_EQ(Search(side, 4), kInf - 4);
}

// Neither node has a legal move, and the check decides between them: mated at ply 1 gives 1 -
// kInf, stalemate gives the draw score of the side to move. The odd value -21 cannot be mistaken
// for a plain 0.
TEST_F(NodeSearch, MatedAndStalematedNodes) {
  int side = Setup("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
  EXPECT_EQ(SearchNodeAlphaBeta(tree, -kInf, kInf, side, 3, 1, 1), 1 - kInf);
  side = Setup("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  DrawScoreBySide[side] = -21;
  EXPECT_EQ(SearchNodeAlphaBeta(tree, -kInf, kInf, side, 3, 1, 1), -21);
}

TEST_F(NodeSearch, PerpetualCheckIsScoredAsADraw) {
  // Black is a rook up, but Qh5+ Kg8 Qe8+ Kh7 repeats for ever; every other
  // white move loses.
  const int side = Setup("4Q3/6pk/8/8/8/r1q5/6PP/7K w - - 0 1");
  // Opposite values for the two sides, so the root sees 7 whichever side's node detects the
  // repetition.
  DrawScoreBySide[side] = 7;
  DrawScoreBySide[1 - side] = -7;
  EXPECT_EQ(Search(side, 7), 7);
  EXPECT_EQ(MovePiece(tree->pv[0].moves[1]), kQueen);
}

// Repeats the mate and perpetual positions with a working table. The rising depths fill it, and
// the last search, at a depth already done, must return the same score although stored entries can
// now answer it.
TEST_F(NodeSearch, TableHitsKeepMateDistancesAndDraws) {
  ASSERT_EQ(ResizeTranspositionTable(1 << 20), 1);
  WipeHashTables();
  int side = Setup("7k/8/8/8/8/8/R7/1R4K1 w - - 0 1");
  for (int depth = 1; depth <= 5; depth++) Search(side, depth);
  EXPECT_EQ(Search(side, 5), kInf - 4);
  // Entries of the first position must not serve the second; the wipe at the end does the same for
  // later tests.
  WipeHashTables();
  side = Setup("4Q3/6pk/8/8/8/r1q5/6PP/7K w - - 0 1");
  DrawScoreBySide[side] = 7;
  DrawScoreBySide[1 - side] = -7;
  for (int depth = 1; depth <= 7; depth++) Search(side, depth);
  EXPECT_EQ(Search(side, 7), 7);
  WipeHashTables();
}

TEST_F(NodeSearch, FiftyMoveRuleIsADraw) {
  // Counter at 100: the draw is returned before anything else.
  int side = Setup("7k/8/5K2/8/8/8/8/R7 w - - 100 80");
  tree->ply_state[1].fifty_moves = 100;
  DrawScoreBySide[side] = 5;
  EXPECT_EQ(Search(side, 5), 5);
  // One node counted means that the root returned before searching a move.
  EXPECT_EQ(tree->nodes_searched, 1u);
  // Counter at 99: every quiet move draws, but a mate on the hundredth ply
  // is still a mate.
  side = Setup("7k/8/5K2/8/8/8/8/1R6 w - - 99 80");
  tree->ply_state[1].fifty_moves = 99;
  DrawScoreBySide[side] = 5;
  DrawScoreBySide[1 - side] = -5;
  // White is a rook up, yet each move brings the counter to 100, so the draw score 5 has to win
  // over material.
  EXPECT_EQ(Search(side, 4), 5);
  side = Setup("7k/8/6K1/8/8/8/8/R7 w - - 99 80");
  tree->ply_state[1].fifty_moves = 99;
  DrawScoreBySide[side] = 5;
  DrawScoreBySide[1 - side] = -5;
  EXPECT_EQ(Search(side, 2), kInf - 2);
}

TEST_F(NodeSearch, RepetitionCountsOnlySinceTheLastIrreversibleMove) {
  const int side = Setup("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  DrawScoreBySide[side] = 3;
  // The same key four plies back: a draw when the counter covers it.
  tree->rep_list[side][0] = tree->position.hash_key;
  tree->rep_list[side][1] = 99;
  tree->rep_index[side] = 2;
  tree->ply_state[1].fifty_moves = 4;
  EXPECT_EQ(Search(side, 1), 3);
  tree->ply_state[1].fifty_moves = 2;
  EXPECT_NE(Search(side, 1), 3);
  // The scan ends at the list's first entry, never reading in front of it.
  tree->rep_index[side] = 0;
  // White's list follows Black's in memory, so a read one entry too early would find this matching
  // key and report a draw.
  tree->rep_list[0][kRepListSize - 1] = tree->position.hash_key;
  tree->ply_state[1].fifty_moves = 60;
  EXPECT_NE(Search(side, 1), 3);
  // Removed by hand because TearDown resets the counts and not the entries.
  tree->rep_list[0][kRepListSize - 1] = 0;
}

// Two tests of different strictness: DrawByRuleAtPly wants exactly the third occurrence and
// returns 2 for the fifty-move rule, while PositionRepeatsOrFifty is content with one earlier
// occurrence.
TEST_F(NodeSearch, DrawTestsOfTheGameLoopAndTheBook) {
  Setup("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  const uint64_t key = tree->position.hash_key;
  tree->rep_list[1][0] = key;
  tree->rep_list[1][1] = 1;
  tree->rep_index[1] = 2;
  EXPECT_EQ(DrawByRuleAtPly(tree, 1, 1), 0);
  EXPECT_EQ(PositionRepeatsOrFifty(tree, 1, 1), 1);
  tree->rep_list[1][2] = key;
  tree->rep_index[1] = 3;
  EXPECT_EQ(DrawByRuleAtPly(tree, 1, 1), 1);  // third occurrence
  tree->rep_list[1][3] = key;
  tree->rep_index[1] = 4;
  EXPECT_EQ(DrawByRuleAtPly(tree, 1, 1), 0);  // fourth
  tree->ply_state[1].fifty_moves = 100;
  EXPECT_EQ(DrawByRuleAtPly(tree, 1, 1), 2);
  tree->rep_index[1] = 0;
  EXPECT_EQ(PositionRepeatsOrFifty(tree, 1, 1), 0);
  // This test looks at the counter one ply further on: 100 at ply 1 gave 0 just above, 100 at ply
  // 2 gives 1.
  tree->ply_state[2].fifty_moves = 100;
  EXPECT_EQ(PositionRepeatsOrFifty(tree, 1, 1), 1);
  tree->ply_state[2].fifty_moves = 0;
}

// The newest killer takes the first slot and the older one moves to the second. Recording b twice
// must change nothing the second time, or b would fill both slots and push a out.
TEST_F(NodeSearch, KillerRule) {
  Setup("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  const MoveCode a = EncodeMove(12, 20, kPawn), b = EncodeMove(4, 3, kKing);
  RecordKillerMove(tree, 3, a);
  RecordKillerMove(tree, 3, EncodeMove(12, 21, kPawn, kKnight));    // capture: ignored
  RecordKillerMove(tree, 3, EncodeMove(52, 60, kPawn, 0, kQueen));  // promotion: ignored
  EXPECT_EQ(tree->killers[3].move1, a);
  EXPECT_EQ(tree->killers[3].move2, 0);
  RecordKillerMove(tree, 3, b);
  RecordKillerMove(tree, 3, b);
  EXPECT_EQ(tree->killers[3].move1, b);
  EXPECT_EQ(tree->killers[3].move2, a);
}

// The second and third rows play the same rook move and differ in the picker phase alone, which
// shows that lateness in the move order and not the move causes the reduction.
TEST_F(NodeSearch, ExtensionAndReductionRule) {
  struct Case {
    const char* what;
    const char* fen;
    MoveCode move;
    int phase;
    int expected;
  };
  const Case cases[] = {
      {"check is extended", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", EncodeMove(0, 56, kRook), kPhaseRemainingMoves, 1},
      {"late quiet move is reduced", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", EncodeMove(0, 8, kRook), kPhaseRemainingMoves,
       -1},
      {"killer is not reduced", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", EncodeMove(0, 8, kRook), kPhaseKiller1, 0},
      {"free passed pawn push is not reduced", "4k3/8/8/8/8/8/P7/4K3 w - - 0 1", EncodeMove(8, 16, kPawn),
       kPhaseRemainingMoves, 0},
      {"blocked-file pawn push is reduced", "4k3/p7/8/8/8/8/P7/4K3 w - - 0 1", EncodeMove(8, 16, kPawn),
       kPhaseRemainingMoves, -1},
      {"bad capture is not reduced", "4k3/8/8/8/8/1p6/2p5/R3K3 w - - 0 1", EncodeMove(0, 17, kRook, kPawn),
       kPhaseRemainingMoves, 0},
  };
  for (const Case& c : cases) {
    const int side = Setup(c.fen);
    tree->current_move[1] = c.move;
    tree->picked_phase[1] = static_cast<uint8_t>(c.phase);
    // The move is made first because the decision judges the position after it, including whether
    // the opponent is now in check.
    PlayMove(tree, 1, c.move, side);
    EXPECT_EQ(DecideExtensionOrReduction(tree, side, 1, 6), c.expected) << c.what;
    // The call also records the check flag for the next ply, and has to write 0 as well as 1.
    EXPECT_EQ(tree->in_check[2], c.expected > 0 ? 1 : 0) << c.what;
    TakeBackMove(tree, 1, c.move, side);
  }
  // Too close to the frontier: no reduction.
  const int side = Setup("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  const MoveCode move = EncodeMove(0, 8, kRook);
  tree->current_move[1] = move;
  tree->picked_phase[1] = kPhaseRemainingMoves;
  PlayMove(tree, 1, move, side);
  EXPECT_EQ(DecideExtensionOrReduction(tree, side, 1, 2), 0);
  TakeBackMove(tree, 1, move, side);
}

// The parts of the tree that making and unmaking moves changes, gathered so that two states can be
// compared byte by byte.
struct RecordSnapshot {
  BoardState position;
  int32_t rep_index[2];
  uint64_t rep_list[2][kRepListSize];
  PlyState ply_state[3];
  uint64_t save_hash_key[2];
  uint64_t save_pawn_hash_key[2];
  MoveCode* last[2];
};

RecordSnapshot Snapshot(const SearchBlock* tree) {
  RecordSnapshot s;
  // Zeroing matters for memcmp: repetition entries beyond the count are not copied, and without it
  // they would hold random bytes. Stale entries the search leaves there are no difference.
  memset(&s, 0, sizeof(s));
  s.position = tree->position;
  memcpy(s.rep_index, tree->rep_index, sizeof(s.rep_index));
  for (int side = 0; side < 2; side++)
    for (int i = 0; i < tree->rep_index[side]; i++) s.rep_list[side][i] = tree->rep_list[side][i];
  memcpy(s.ply_state, tree->ply_state, sizeof(s.ply_state));
  memcpy(s.save_hash_key, tree->save_hash_key, sizeof(s.save_hash_key));
  memcpy(s.save_pawn_hash_key, tree->save_pawn_hash_key, sizeof(s.save_pawn_hash_key));
  memcpy(s.last, tree->last, sizeof(s.last));
  return s;
}

// The driver's view: a root move made at ply 1, its subtree searched from
// ply 2 and stopped by the node budget at many different node counts.
TEST_F(NodeSearch, AbortAtAnyNodeLeavesTheRecordIntact) {
  const int side = Setup("r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4");
  // Gives the history one entry, so damage to earlier entries would show as well.
  tree->rep_list[side][0] = 0x1234;
  tree->rep_index[side] = 1;
  CurrentIteration = 5;                                  // the budget test applies from iteration 3 on
  const MoveCode root_move = EncodeMove(11, 19, kPawn);  // d2-d3
  tree->current_move[1] = root_move;
  PlayMove(tree, 1, root_move, side);
  const RecordSnapshot before = Snapshot(tree);

  const int full = SearchNodeAlphaBeta(tree, -kInf, kInf, 1 - side, 5, 2, 1);
  const uint64_t total = tree->nodes_searched;
  ASSERT_GT(total, 200u);
  // Fixed-depth searches repeat exactly.
  WipeHashTables();
  // Table and killers steer the move order, so both are emptied to give the second run the same
  // start as the first.
  tree->nodes_searched = 0;
  memset(tree->killers, 0, sizeof(tree->killers));
  EXPECT_EQ(SearchNodeAlphaBeta(tree, -kInf, kInf, 1 - side, 5, 2, 1), full);
  EXPECT_EQ(tree->nodes_searched, total);

  // Small budgets stop near the top of the tree, fractions of the total in its middle, and total -
  // 3 just before the end.
  for (uint64_t budget :
       {uint64_t{1}, uint64_t{2}, uint64_t{7}, uint64_t{33}, total / 5, total / 3, total / 2, total - 3}) {
    tree->nodes_searched = 0;
    AbandonSearchFlag = 0;
    SearchNodeBudget = static_cast<int>(budget);
    // An interval of 1 makes the budget test run at every node, so the search stops close to the
    // requested count.
    TimeCheckCountdown = TimeCheckInterval = 1;
    const int value = SearchNodeAlphaBeta(tree, -kInf, kInf, 1 - side, 5, 2, 1);
    EXPECT_EQ(AbandonSearchFlag, 1) << budget;
    // An aborted search returns 0, which looks like a normal score; callers have to consult
    // AbandonSearchFlag before using it.
    EXPECT_EQ(value, 0) << budget;
    const RecordSnapshot after = Snapshot(tree);
    EXPECT_EQ(memcmp(&before, &after, sizeof(before)), 0) << budget;
    EXPECT_TRUE(SamePosition(before.position, tree->position)) << budget;
  }
  AbandonSearchFlag = 0;
  TakeBackMove(tree, 1, root_move, side);
}

// The main thread's input and clock check comes closer by one for every node
// of the node search and the capture searches. The in-check replies, a draw
// ended by the rule at the first quiescence ply and the node search's
// illegal moves count as nodes only; a helper thread never counts down.
TEST_F(NodeSearch, MainThreadNodesCountDownTheClockCheckByKind) {
  const int start = TimeCheckCountdown;
  const auto counted_down = [&] { return static_cast<uint64_t>(start - TimeCheckCountdown); };
  const auto setup = [&](const char* fen) {
    TimeCheckCountdown = start;
    tree->QuiescenceCheckCount = 0;
    return Setup(fen);
  };
  // Checks at the first quiescence ply: each leads to one in-check node here
  // (the back-rank mate has no evasion).
  int side = setup("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  CaptureSearchWithChecks(tree, -kInf, kInf, side, 1);
  EXPECT_GT(tree->QuiescenceCheckCount, 0u);
  EXPECT_EQ(counted_down(), tree->nodes_searched - tree->QuiescenceCheckCount) << "checks at the first ply";
  // The in-check search on its own.
  side = setup("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
  CaptureSearchInCheck(tree, -kInf, kInf, side, 3);
  EXPECT_EQ(tree->nodes_searched, 1u);
  EXPECT_EQ(counted_down(), 0u) << "in-check search";
  // The draw exit of the first quiescence ply.
  side = setup("4k3/8/8/3q4/4P3/8/8/4K3 w - - 4 1");
  tree->ply_state[1].fifty_moves = 4;
  tree->rep_list[side][0] = tree->position.hash_key;
  tree->rep_index[side] = 1;
  CaptureSearchWithChecks(tree, -kInf, kInf, side, 1);
  EXPECT_EQ(tree->nodes_searched, 1u);
  EXPECT_EQ(counted_down(), 0u) << "draw at the first quiescence ply";
  tree->rep_index[side] = 0;
  // A capture search deeper down.
  side = setup("4k3/8/8/2p1p3/8/3N4/8/4K3 w - - 0 1");
  CaptureSearch(tree, -kInf, kInf, side, 2);
  EXPECT_GT(tree->nodes_searched, 1u);
  EXPECT_EQ(counted_down(), tree->nodes_searched) << "capture search";
  // Interior nodes and their quiescence leaves, no move illegal.
  side = setup("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  Search(side, 3);
  EXPECT_GT(tree->nodes_searched, 10u);
  EXPECT_EQ(counted_down(), tree->nodes_searched - tree->QuiescenceCheckCount) << "node search";
  // The pinned knight's illegal moves are counted, not counted down.
  side = setup("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1");
  Search(side, 3);
  EXPECT_LT(counted_down(), tree->nodes_searched - tree->QuiescenceCheckCount) << "illegal moves";
  // A helper thread counts its nodes only.
  side = setup("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  tree->thread_id = 1;
  Search(side, 3);
  tree->thread_id = 0;
  EXPECT_GT(tree->nodes_searched, 10u);
  EXPECT_EQ(counted_down(), 0u) << "helper thread";
}

}  // namespace
