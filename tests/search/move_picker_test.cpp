/*
 * Runs the staged move pickers to exhaustion on small positions and compares the stage and move of
 * every hand-out with a hand-made list, then tests the legality filter that guards hash and killer
 * moves. PickAll drives a picker by resetting the ply's phase and list start, calling until stage
 * 0 and reading each move from current_move. PrepareSearchRoot has to come first, and a test's
 * hash move and killers go in after it and before the picking. The IsMovePseudoLegal tests compare
 * the filter with the generators over whole positions, then check single moves by name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/make_move.h"
#include "board/movegen.h"
#include "search/move_picker.h"
#include "search/search_fixture.h"

namespace {

using Picked = std::pair<int, MoveCode>;  // stage, move

// Returns the hand-outs in order, final 0 excluded. The picker gives back the stage, while the
// move itself is left in current_move[ply], so it must be copied out before the next call
// overwrites it. Hash move and killers are left as the caller set them.
std::vector<Picked> PickAll(SearchBlock* tree, int ply, int side, bool evasions) {
  std::vector<Picked> out;
  // Phase 1 restarts the picker, which lets a test call PickAll twice on one tree.
  tree->next_status[ply].phase = 1;
  // The ply's move list begins where the previous ply's ends; starting both at the same point
  // makes it empty.
  tree->last[ply] = tree->last[ply - 1];
  // The bound turns a picker that never reports stage 0 into a failed comparison instead of a
  // hang.
  for (int guard = 0; guard < 400; guard++) {
    const int stage = evasions ? PickNextEvasionByPhase(tree, ply, side) : PickNextMoveByPhase(tree, ply, side);
    if (!stage) break;
    out.emplace_back(stage, tree->current_move[ply]);
  }
  return out;
}

// Writes to a local buffer and not to the tree's move list, so it can be called before or after
// PickAll. The order is the generator's own, which the stage test relies on for the tail of quiet
// moves.
std::vector<MoveCode> Generated(SearchBlock* tree, int ply, int side, bool quiet) {
  MoveCode moves[256];
  MoveCode* end = quiet ? GenQuietMoves(tree, ply, side, moves) : GenCaptureMoves(tree, ply, side, moves);
  // The generator returns a pointer one past the last move written, so an empty result has end
  // equal to moves.
  return std::vector<MoveCode>(moves, end);
}

std::vector<std::string> PerftFens() {
  std::vector<std::string> fens;
  for (const PerftRecord& r : ReadPerftData()) fens.push_back(r.fen);
  return fens;
}

// Good capture exd5, bad capture Qxd3 (the c4 pawn recaptures).
constexpr const char* kStagedFen = "k7/8/8/3n4/2p1P3/3p4/8/3QK3 w - - 0 1";
// Squares count from a1 = 0 along the ranks, so e4 is 3 * 8 + 4 = 28 and d5 is 4 * 8 + 3 = 35. The
// captured type is part of the code; a quiet move leaves it out.
const MoveCode kPawnTakesKnight = EncodeMove(28, 35, kPawn, kKnight);
const MoveCode kQueenTakesPawn = EncodeMove(3, 19, kQueen, kPawn);
const MoveCode kQueenToG4 = EncodeMove(3, 30, kQueen);
const MoveCode kQueenToA4 = EncodeMove(3, 24, kQueen);
const MoveCode kKingToF2 = EncodeMove(4, 13, kKing);

// Sets a hash move and two different killers, all quiet and playable, so every stage has something
// to hand out. Comparing the whole sequence also catches a move that is lost or comes in the wrong
// order.
TEST(MovePicker, HandsOutStagesInOrder) {
  SearchBlock* tree = TestBlock();
  const int side = PrepareSearchRoot(tree, kStagedFen);
  tree->hash_move[1] = kQueenToG4;
  tree->killers[1] = {kQueenToA4, kKingToF2};
  const std::vector<Picked> picked = PickAll(tree, 1, side, false);

  // The losing queen capture shares stage 8 with the quiet moves but comes before them.
  std::vector<Picked> expected = {
      {1, kQueenToG4}, {3, kPawnTakesKnight}, {4, kQueenToA4}, {5, kKingToF2}, {8, kQueenTakesPawn}};
  // Then every quiet move in generation order, the quiet hash move and the
  // killers a second time.
  for (MoveCode m : Generated(tree, 1, side, true)) expected.emplace_back(8, m);
  EXPECT_EQ(picked, expected);
}

// Counterpart of the quiet hash move above, which does come a second time: a capture used as hash
// move has to leave the capture list.
TEST(MovePicker, CaptureHashMoveIsHandedOutOnce) {
  SearchBlock* tree = TestBlock();
  const int side = PrepareSearchRoot(tree, kStagedFen);
  tree->hash_move[1] = kPawnTakesKnight;
  const std::vector<Picked> picked = PickAll(tree, 1, side, false);
  ASSERT_GE(picked.size(), 2u);
  EXPECT_EQ(picked[0], Picked(1, kPawnTakesKnight));
  // The hash move was the only good capture: nothing is left for stage 3 (a
  // stale good count would hand out an empty entry here).
  EXPECT_EQ(picked[1], Picked(8, kQueenTakesPawn));
  // Starts at 1 because entry 0 is the hash move itself. The test against 0 catches a list slot
  // that was emptied but still handed out.
  for (size_t i = 1; i < picked.size(); i++) {
    EXPECT_NE(picked[i].second, kPawnTakesKnight);
    EXPECT_NE(picked[i].second, 0);
  }
}

// With both killers unusable, the stages go from 3 straight to 8. The checks stop after three
// entries because Qa4, being quiet, still turns up later among the remaining moves.
TEST(MovePicker, KillersEqualToHashOrUnplayableAreSkipped) {
  SearchBlock* tree = TestBlock();
  const int side = PrepareSearchRoot(tree, kStagedFen);
  tree->hash_move[1] = kQueenToA4;
  // Killer 1 repeats the hash move; killer 2 is a knight move with no knight.
  tree->killers[1] = {kQueenToA4, EncodeMove(6, 21, kKnight)};
  const std::vector<Picked> picked = PickAll(tree, 1, side, false);
  ASSERT_GE(picked.size(), 3u);
  EXPECT_EQ(picked[0], Picked(1, kQueenToA4));
  EXPECT_EQ(picked[1], Picked(3, kPawnTakesKnight));
  EXPECT_EQ(picked[2], Picked(8, kQueenTakesPawn));
}

// A hash move can come from another position, so it is checked against the board before use. Here
// the claimed captured rook is absent, stage 1 yields nothing and the first hand-out is the good
// capture.
TEST(MovePicker, UnplayableHashMoveIsNotHandedOut) {
  SearchBlock* tree = TestBlock();
  const int side = PrepareSearchRoot(tree, kStagedFen);
  tree->hash_move[1] = EncodeMove(3, 12, kQueen, kRook);  // Qxe2, but e2 is empty
  const std::vector<Picked> picked = PickAll(tree, 1, side, false);
  ASSERT_FALSE(picked.empty());
  EXPECT_EQ(picked[0], Picked(3, kPawnTakesKnight));
}

// With no captures, hash move or killers, the early stages must fall through without an empty
// entry. The start position has 16 pawn moves and 4 knight moves, hence 20.
TEST(MovePicker, QuietPositionStartsWithFirstQuietMove) {
  SearchBlock* tree = TestBlock();
  const int side = PrepareSearchRoot(tree, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const std::vector<Picked> picked = PickAll(tree, 1, side, false);
  const std::vector<MoveCode> quiet = Generated(tree, 1, side, true);
  ASSERT_EQ(picked.size(), 20u);
  EXPECT_EQ(picked[0], Picked(8, quiet[0]));
}

// Both captures are answered by a recapture, so the split depends on the exchange result. Stage 8
// covers losing captures and quiet moves alike; the order is therefore proved by the position in
// the list, with Bxh7 second.
TEST(MovePicker, EqualBishopForKnightIsGoodAndLosingCaptureComesBeforeQuietMoves) {
  SearchBlock* tree = TestBlock();
  // Bxc6 (recaptured by b7, an even exchange) is good; Bxh7 (recaptured by
  // the rook) loses the bishop.
  const int side = PrepareSearchRoot(tree, "k6r/1p5p/2n5/8/4B3/8/8/4K3 w - - 0 1");
  const std::vector<Picked> picked = PickAll(tree, 1, side, false);
  ASSERT_GE(picked.size(), 2u);
  EXPECT_EQ(picked[0], Picked(3, EncodeMove(28, 42, kBishop, kKnight)));
  EXPECT_EQ(picked[1], Picked(8, EncodeMove(28, 55, kBishop, kPawn)));
}

// A phase value outside the known range must end the move loop with 0 instead of running on.
TEST(MovePicker, ImpossiblePhaseEndsTheNode) {
  SearchBlock* tree = TestBlock();
  const int side = PrepareSearchRoot(tree, kStagedFen);
  // Done by hand because PickAll would reset the phase to 1 and hide the bad value.
  tree->last[1] = tree->last[0];
  tree->next_status[1].phase = 7;
  // The pickers report the bad phase on standard output; capturing it keeps the test log quiet and
  // allows the text to be checked.
  testing::internal::CaptureStdout();
  EXPECT_EQ(PickNextMoveByPhase(tree, 1, side), 0);
  tree->next_status[1].phase = 9;
  EXPECT_EQ(PickNextEvasionByPhase(tree, 1, side), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  // Searches for the evasion picker's line within the output, since the other picker may have
  // printed before it.
  EXPECT_NE(out.find("oops!  next_status.phase is bad! [evasion 9]\n"), std::string::npos);
}

// White in check from the rook on e2: Rxe2 and Kxe2 capture, Kd1 and Kf1 step.
constexpr const char* kEvasionFen = "4k3/8/8/8/8/8/R3r3/4K3 w - - 0 1";
const MoveCode kRookTakesRook = EncodeMove(8, 12, kRook, kRook);
const MoveCode kKingTakesRook = EncodeMove(4, 12, kKing, kRook);

// Captures come first, the rook's before the king's. The two king steps have no fixed order here,
// so they are compared as a set.
TEST(EvasionPicker, OrdersByCaptureRating) {
  SearchBlock* tree = TestBlock();
  const int side = PrepareSearchRoot(tree, kEvasionFen);
  const std::vector<Picked> picked = PickAll(tree, 1, side, true);
  ASSERT_EQ(picked.size(), 4u);
  EXPECT_EQ(picked[0], Picked(8, kRookTakesRook));
  EXPECT_EQ(picked[1], Picked(8, kKingTakesRook));
  std::set<MoveCode> steps = {picked[2].second, picked[3].second};
  EXPECT_EQ(steps, (std::set<MoveCode>{EncodeMove(4, 3, kKing), EncodeMove(4, 5, kKing)}));
}

// Two runs on one position: a hash move that does not answer the check is dropped, and one that
// does is handed out first and then left out of the rest. The total stays at 4 both times, which
// rules out a lost or repeated evasion.
TEST(EvasionPicker, HashMoveOnlyWhenItIsAnEvasion) {
  SearchBlock* tree = TestBlock();
  const int side = PrepareSearchRoot(tree, kEvasionFen);
  // Ra2-a3 can be played in the position but leaves the king in check.
  const MoveCode not_evasion = EncodeMove(8, 16, kRook);
  tree->hash_move[1] = not_evasion;
  std::vector<Picked> picked = PickAll(tree, 1, side, true);
  ASSERT_EQ(picked.size(), 4u);
  for (const Picked& p : picked) EXPECT_NE(p.second, not_evasion);
  EXPECT_EQ(picked[0], Picked(8, kRookTakesRook));

  // With f1 used up as hash move, Kd1 is the one step left and its place is fixed.
  const MoveCode king_f1 = EncodeMove(4, 5, kKing);
  tree->hash_move[1] = king_f1;
  picked = PickAll(tree, 1, side, true);
  ASSERT_EQ(picked.size(), 4u);
  EXPECT_EQ(picked[0], Picked(1, king_f1));
  EXPECT_EQ(picked[1], Picked(8, kRookTakesRook));
  EXPECT_EQ(picked[2], Picked(8, kKingTakesRook));
  EXPECT_EQ(picked[3], Picked(8, EncodeMove(4, 3, kKing)));
}

// Every move code with a man of the side to move on its from-square, every
// destination, captured type and promotion: exactly the generated moves are
// accepted.
TEST(IsMovePseudoLegal, AcceptsExactlyTheGeneratedMoves) {
  SearchBlock* tree = TestBlock();
  std::vector<std::string> fens = PerftFens();
  // Three additions for special moves: an en passant capture on d6, black castling on both wings,
  // and a king in check that may not castle.
  fens.push_back("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  fens.push_back("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
  fens.push_back("r3k2r/8/8/8/8/5n2/8/R3K2R w KQkq - 0 1");  // knight on f3 guards e1, g1, d2
  for (const std::string& fen : fens) {
    const int side = PrepareSearchRoot(tree, fen);
    std::set<MoveCode> generated;
    // Captures and quiet moves are gathered into one set. Captures of a king are left out because
    // the filter refuses them.
    for (bool quiet : {false, true})
      for (MoveCode m : Generated(tree, 1, side, quiet))
        if (MoveCaptured(m) != kKing) generated.insert(m);
    std::set<MoveCode> accepted;
    for (int from = 0; from < 64; from++) {
      const int man = tree->position.board[from];
      // Men are positive for White and negative for Black, and side 1 is White. Empty squares and
      // the opponent's men are skipped.
      if (man == 0 || (man > 0) != (side == 1)) continue;
      const int piece = man > 0 ? man : -man;
      for (int to = 0; to < 64; to++)
        for (int captured = 0; captured < 8; captured++)
          for (int promotion = 0; promotion < 8; promotion++) {
            // Captured type and promotion each run over 0 to 7, giving 64 * 8 * 8 = 4096 codes per
            // man, nearly all of them nonsense that must be refused.
            const MoveCode m = EncodeMove(from, to, piece, captured, promotion);
            if (IsMovePseudoLegal(tree, 1, side, m)) accepted.insert(m);
          }
    }
    // Equality works both ways: an extra element is an impossible move let through, a missing one
    // a good hash move or killer thrown away.
    EXPECT_EQ(accepted, generated) << fen;
  }
}

struct PseudoLegalCase {
  const char* what;
  const char* fen;
  MoveCode move;
  int expected;
};

// Names the individual rules, so a failure says which one broke where the exhaustive test shows
// just two differing sets. Many refusals stand beside an accepted neighbour, which shows that the
// refusal has the stated cause.
TEST(IsMovePseudoLegal, RejectsImpossibleGeometry) {
  // Crowded on purpose: the d2 pawn blocks both Nf1-d2 and Bc1-e3, the f1 knight stops the h1
  // rook, and the open a-file allows Rxa8.
  constexpr const char* kOpen = "r3k2r/8/8/8/8/8/3P4/R1B1KN1R w KQkq - 0 1";
  // Some rows need a closer look. The wrapping pawn goes from 51 to 51 + 16 = 67, which masks to
  // 3, a real square. En passant names a captured pawn although d6 is empty, and passes just when
  // the position gives d6 as target. Castling queen side tolerates an attacked b1, which the king
  // does not cross, but not an occupied one. The last row is the accepted Qd1-h5 with one extra
  // bit set.
  const PseudoLegalCase cases[] = {
      {"no move", kOpen, 0, 0},
      {"piece type 0", kOpen, EncodeMove(5, 20, kEmpty), 0},
      {"knight f1-f3 is no knight step", kOpen, EncodeMove(5, 21, kKnight), 0},
      {"knight f1-d2 onto own pawn", kOpen, EncodeMove(5, 11, kKnight), 0},
      {"knight f1-g3", kOpen, EncodeMove(5, 22, kKnight), 1},
      {"knight f1-e3", kOpen, EncodeMove(5, 20, kKnight), 1},
      {"king e1-e3", kOpen, EncodeMove(4, 20, kKing), 0},
      {"king e1-e2", kOpen, EncodeMove(4, 12, kKing), 1},
      {"pawn d2-d1 backwards", kOpen, EncodeMove(11, 3, kPawn), 0},
      {"pawn d2-d3", kOpen, EncodeMove(11, 19, kPawn), 1},
      {"pawn d2-d4", kOpen, EncodeMove(11, 27, kPawn), 1},
      {"pawn d3-d5 off the home rank", "4k3/8/8/8/8/3P4/8/4K3 w - - 0 1", EncodeMove(19, 35, kPawn), 0},
      {"black pawn d7-d5", "4k3/3p4/8/8/8/8/8/4K3 b - - 0 1", EncodeMove(51, 35, kPawn), 1},
      {"black pawn d7-d9 wraps", "4k3/3p4/8/8/8/8/8/4K3 b - - 0 1", EncodeMove(51, 67 & 63, kPawn), 0},
      {"black pawn upwards", "4k3/8/3p4/8/8/8/8/4K3 b - - 0 1", EncodeMove(43, 51, kPawn), 0},
      {"pawn sideways capture", "4k3/8/8/8/8/8/3Pp3/4K3 w - - 0 1", EncodeMove(11, 12, kPawn, kPawn), 0},
      {"pawn capture onto empty square", kOpen, EncodeMove(11, 20, kPawn, kPawn), 0},
      {"pawn to last rank without promotion", "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", EncodeMove(49, 57, kPawn), 0},
      {"pawn promotion to king", "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", EncodeMove(49, 57, kPawn, 0, kKing), 0},
      {"pawn promotion to knight", "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", EncodeMove(49, 57, kPawn, 0, kKnight), 1},
      {"promotion off the last rank", kOpen, EncodeMove(11, 19, kPawn, 0, kQueen), 0},
      {"en passant without target", "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", EncodeMove(36, 43, kPawn, kPawn), 0},
      {"en passant with target", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", EncodeMove(36, 43, kPawn, kPawn), 1},
      {"bishop c1-c3 along a file", "4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", EncodeMove(2, 18, kBishop), 0},
      {"bishop c1-h6", "4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", EncodeMove(2, 47, kBishop), 1},
      {"bishop c1-a3", kOpen, EncodeMove(2, 16, kBishop), 1},
      {"bishop c1-e3 through own pawn", kOpen, EncodeMove(2, 20, kBishop), 0},
      {"rook a1-c3 along a diagonal", kOpen, EncodeMove(0, 18, kRook), 0},
      {"rook a1-a8 capture", kOpen, EncodeMove(0, 56, kRook, kRook), 1},
      {"rook a1-a8 wrong captured type", kOpen, EncodeMove(0, 56, kRook, kQueen), 0},
      {"rook h1-f1 onto own knight", kOpen, EncodeMove(7, 5, kRook), 0},
      {"queen moves like a knight", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", EncodeMove(3, 18, kQueen), 0},
      {"queen d1-h5", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", EncodeMove(3, 39, kQueen), 1},
      {"other side's piece", kOpen, EncodeMove(56, 48, kRook), 0},
      {"king capture", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", EncodeMove(0, 60, kRook, kKing), 0},
      {"castle king side", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", EncodeMove(4, 6, kKing), 1},
      {"castle without the right", "4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", EncodeMove(4, 6, kKing), 0},
      {"castle through attacked f1", "4kr2/8/8/8/8/8/8/4K2R w K - 0 1", EncodeMove(4, 6, kKing), 0},
      {"castle out of check", "4r1k1/8/8/8/8/8/8/4K2R w K - 0 1", EncodeMove(4, 6, kKing), 0},
      {"castle queen side, b1 attacked", "1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1", EncodeMove(4, 2, kKing), 1},
      {"castle queen side, b1 occupied", "4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", EncodeMove(4, 2, kKing), 0},
      {"castle queen side, d1 attacked", "3rk3/8/8/8/8/8/8/R3K3 w Q - 0 1", EncodeMove(4, 2, kKing), 0},
      {"black castles queen side", "r3k3/8/8/8/8/8/8/4K3 b q - 0 1", EncodeMove(60, 58, kKing), 1},
      {"king two files off the home square", "4k3/8/8/8/8/8/8/5K1R w - - 0 1", EncodeMove(5, 7, kKing), 0},
      {"stray high bits", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", EncodeMove(3, 39, kQueen) | (1 << 22), 0},
  };
  SearchBlock* tree = TestBlock();
  for (const PseudoLegalCase& c : cases) {
    // Each row loads its own position, so nothing carries over from the row before.
    const int side = PrepareSearchRoot(tree, c.fen);
    EXPECT_EQ(IsMovePseudoLegal(tree, 1, side, c.move), c.expected) << c.what;
  }
}

}  // namespace
