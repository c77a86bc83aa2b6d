#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/tables.h"
#include "test_support.h"

namespace {

using Generator = MoveCode* (*)(SearchBlock*, int, int, MoveCode*);

std::vector<MoveCode> Generate(Generator gen, SearchBlock* tree, int ply, int side) {
  MoveCode buffer[512];
  MoveCode* end = gen(tree, ply, side, buffer);
  return std::vector<MoveCode>(buffer, end);
}

// Coordinate text, "e7e8q" for promotions.
std::string Text(MoveCode m) {
  std::string s;
  for (int sq : {MoveFrom(m), MoveTo(m)}) {
    s += static_cast<char>('a' + FileOf(sq));
    s += static_cast<char>('1' + RankOf(sq));
  }
  if (MovePromotion(m)) s += " pnbrqk"[MovePromotion(m)];
  return s;
}

std::vector<std::string> Texts(const std::vector<MoveCode>& moves) {
  std::vector<std::string> out;
  for (MoveCode m : moves) out.push_back(Text(m));
  return out;
}

std::vector<std::string> Split(const std::string& words) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < words.size()) {
    size_t j = words.find(' ', i);
    if (j == std::string::npos) j = words.size();
    if (j > i) out.push_back(words.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

std::vector<std::string> OnlyPiece(const std::vector<MoveCode>& moves, int piece) {
  std::vector<MoveCode> kept;
  for (MoveCode m : moves)
    if (MovePiece(m) == piece) kept.push_back(m);
  return Texts(kept);
}

bool Legal(SearchBlock* tree, int ply, MoveCode m, int side) {
  PlayMove(tree, ply, m, side);
  const bool legal = !IsSquareAttackedBy(tree, tree->position.king_square[side], 1 - side);
  TakeBackMove(tree, ply, m, side);
  return legal;
}

TEST(MoveGen, StartPositionOrderForBothSides) {
  SearchBlock* tree = TestBlock();
  int side = SetupFen(tree, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_TRUE(Generate(GenCaptureMoves, tree, 0, side).empty());
  EXPECT_EQ(Texts(Generate(GenQuietMoves, tree, 0, side)),
            Split("g1h3 g1f3 b1c3 b1a3 h2h4 g2g4 f2f4 e2e4 d2d4 c2c4 b2b4 a2a4 "
                  "h2h3 g2g3 f2f3 e2e3 d2d3 c2c3 b2b3 a2a3"));

  // Black scans from a1 upwards: origins and destinations lowest first.
  side = SetupFen(tree, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_TRUE(Generate(GenCaptureMoves, tree, 0, side).empty());
  EXPECT_EQ(Texts(Generate(GenQuietMoves, tree, 0, side)),
            Split("b8a6 b8c6 g8f6 g8h6 a7a5 b7b5 c7c5 d7d5 e7e5 f7f5 g7g5 h7h5 "
                  "a7a6 b7b6 c7c6 d7d6 e7e6 f7f6 g7g6 h7h6"));
}

TEST(MoveGen, CaptureOrderAndCapturedField) {
  SearchBlock* tree = TestBlock();
  // Pieces before pawns; pawn captures towards file a before those towards h.
  const int side = SetupFen(tree, "4k3/8/2n1r3/1p1P4/4p3/2N5/8/4K3 w - - 0 1");
  const auto captures = Generate(GenCaptureMoves, tree, 0, side);
  ASSERT_EQ(Texts(captures), Split("c3b5 c3e4 d5c6 d5e6"));
  EXPECT_EQ(MoveCaptured(captures[0]), kPawn);
  EXPECT_EQ(MoveCaptured(captures[2]), kKnight);
  EXPECT_EQ(MoveCaptured(captures[3]), kRook);
  EXPECT_EQ(MovePiece(captures[2]), kPawn);
}

// A pawn on the seventh rank: queen promotions count as captures, the three
// under-promotions (also those with capture) as quiet moves; evasions give all
// four, queen first.
TEST(MoveGen, PromotionsSplitBetweenGenerators) {
  SearchBlock* tree = TestBlock();
  int side = SetupFen(tree, "r1r1k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(OnlyPiece(Generate(GenCaptureMoves, tree, 0, side), kPawn), Split("b7b8q b7a8q b7c8q"));
  EXPECT_EQ(OnlyPiece(Generate(GenQuietMoves, tree, 0, side), kPawn),
            Split("b7b8r b7b8b b7b8n b7a8r b7a8b b7a8n b7c8r b7c8b b7c8n"));
  for (MoveCode m : Generate(GenQuietMoves, tree, 0, side))
    if (MoveTo(m) == 56) {
      EXPECT_EQ(MoveCaptured(m), kRook) << Text(m);
    }

  // Black promotes on rank 1, lowest squares first.
  side = SetupFen(tree, "4k3/8/8/8/8/8/5p1p/2K3R1 b - - 0 1");
  EXPECT_EQ(OnlyPiece(Generate(GenCaptureMoves, tree, 0, side), kPawn), Split("f2f1q h2h1q h2g1q f2g1q"));

  // Rook c8 checks the king on a8 through b8: block by promoting, or take it.
  side = SetupFen(tree, "K1r5/1P6/8/8/8/8/8/4k3 w - - 0 1");
  EXPECT_EQ(Texts(Generate(GenEvasionMoves, tree, 0, side)),
            Split("a8a7 b7b8q b7b8r b7b8b b7b8n b7c8q b7c8r b7c8b b7c8n"));
}

TEST(MoveGen, CastlingRules) {
  struct Case {
    const char* fen;
    const char* castles;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1 e1c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Q - 0 1", "e1c1"},
      {"r3kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1"},       // f1 crossed under attack
      {"r3k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1"},      // g1 attacked
      {"r2rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1"},       // d1 crossed under attack
      {"r1r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1"},      // c1 attacked
      {"rr2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1 e1c1"},  // b1 attacked is fine
      {"4k3/8/8/8/8/8/8/RN2K1NR w KQ - 0 1", ""},           // b1 and g1 occupied
      {"4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", ""},           // in check
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8 e8c8"},
      {"r3k2r/8/8/8/8/B7/8/4K3 b kq - 0 1", "e8c8"},  // f8 attacked by the bishop
      {"r3k2r/8/8/8/8/8/8/R4K1R w KQ - 0 1", ""},     // rights but the king is not at home
  };
  SearchBlock* tree = TestBlock();
  for (const Case& c : cases) {
    const int side = SetupFen(tree, c.fen);
    const auto quiet = Generate(GenQuietMoves, tree, 0, side);
    std::vector<MoveCode> castles;
    for (MoveCode m : quiet)
      if (MoveIsCastle(m)) castles.push_back(m);
    EXPECT_EQ(Texts(castles), Split(c.castles)) << c.fen;
    // Castling comes first of all quiet moves.
    if (!castles.empty()) {
      EXPECT_TRUE(MoveIsCastle(quiet[0])) << c.fen;
    }
  }
}

TEST(MoveGen, EnPassantOnlyWithTarget) {
  SearchBlock* tree = TestBlock();
  int side = SetupFen(tree, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  auto captures = Generate(GenCaptureMoves, tree, 0, side);
  ASSERT_EQ(Texts(captures), Split("e5d6"));
  EXPECT_EQ(MoveCaptured(captures[0]), kPawn);

  side = SetupFen(tree, "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1");
  EXPECT_TRUE(Generate(GenCaptureMoves, tree, 0, side).empty());

  side = SetupFen(tree, "4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1");
  captures = Generate(GenCaptureMoves, tree, 0, side);
  ASSERT_EQ(Texts(captures), Split("e4d3"));
  EXPECT_EQ(MoveCaptured(captures[0]), kPawn);

  // A stale target with no pawn behind it (an edited board) is ignored.
  side = SetupFen(tree, "4k3/8/8/4P3/8/8/8/4K3 w - - 0 1");
  tree->ply_state[0].enpassant_target = 43;
  EXPECT_TRUE(Generate(GenCaptureMoves, tree, 0, side).empty());
  tree->ply_state[0].enpassant_target = 0;
}

TEST(MoveGen, EvasionKingMoves) {
  SearchBlock* tree = TestBlock();
  // Rook and knight check at once: only the king may move.
  int side = SetupFen(tree, "4r1k1/8/8/8/8/3n4/8/Q3K3 w - - 0 1");
  for (MoveCode m : Generate(GenEvasionMoves, tree, 0, side)) EXPECT_EQ(MovePiece(m), kKing) << Text(m);
  EXPECT_EQ(Texts(Generate(GenEvasionMoves, tree, 0, side)), Split("e1d2 e1f1 e1d1"));

  // The king may not step back along the checking rook's file.
  side = SetupFen(tree, "4r1k1/8/8/8/8/8/4K3/8 w - - 0 1");
  EXPECT_EQ(Texts(Generate(GenEvasionMoves, tree, 0, side)), Split("e2f3 e2d3 e2f2 e2d2 e2f1 e2d1"));

  // Nor along a bishop's diagonal.
  side = SetupFen(tree, "6k1/8/8/8/3b4/8/1K6/8 w - - 0 1");
  EXPECT_EQ(Texts(Generate(GenEvasionMoves, tree, 0, side)), Split("b2b3 b2a3 b2c2 b2a2 b2c1 b2b1"));

  // Stepping towards an adjacent checker takes it.
  side = SetupFen(tree, "6k1/8/8/8/8/8/1b6/K7 w - - 0 1");
  EXPECT_EQ(Texts(Generate(GenEvasionMoves, tree, 0, side)), Split("a1b2 a1a2 a1b1"));
}

TEST(MoveGen, EvasionAgainstKnightOnlyTakesTheKnight) {
  SearchBlock* tree = TestBlock();
  // Knight d3 checks: nothing can block, so the rooks may only take it.
  const int side = SetupFen(tree, "4k3/8/8/8/7R/R2n4/8/4K3 w - - 0 1");
  const auto evasions = Generate(GenEvasionMoves, tree, 0, side);
  EXPECT_EQ(Texts(evasions), Split("e1e2 e1d2 e1f1 e1d1 a3d3"));
  EXPECT_EQ(MoveCaptured(evasions.back()), kKnight);
}

TEST(MoveGen, EvasionEnPassantOnlyWhenLegal) {
  struct Case {
    const char* fen;
    bool expect_en_passant;
  };
  const Case cases[] = {
      // The pawn that just made the double step gives check and is taken.
      {"8/8/8/3pP3/4K3/8/8/4k3 w - d6 0 1", true},
      // Taking it would open the bishop's diagonal through d5.
      {"8/8/4b3/3pP3/2K5/8/8/4k3 w - d6 0 1", false},
      // The capturing pawn is pinned on the e-file.
      {"4r3/8/8/3pP3/4K3/8/8/7k w - d6 0 1", false},
      // The capture blocks the bishop on d6 ...
      {"1b6/8/8/2PpK3/8/8/8/4k3 w - d6 0 1", true},
      // ... but both pawns leave rank 5 and the rook on a5 reaches the king.
      {"1b6/8/8/r1PpK3/8/8/8/4k3 w - d6 0 1", false},
      // The same for Black.
      {"8/8/8/4k3/3Pp3/8/8/4K3 b - d3 0 1", true},
      {"8/8/8/8/2pPk3/8/8/1B2K3 b - d3 0 1", true},
      {"8/8/8/8/R1pPk3/8/8/1B2K3 b - d3 0 1", false},
  };
  SearchBlock* tree = TestBlock();
  for (const Case& c : cases) {
    const int side = SetupFen(tree, c.fen);
    ASSERT_TRUE(IsSquareAttackedBy(tree, tree->position.king_square[side], 1 - side)) << c.fen;
    bool found = false;
    for (MoveCode m : Generate(GenEvasionMoves, tree, 0, side)) {
      EXPECT_TRUE(Legal(tree, 0, m, side)) << c.fen << " " << Text(m);
      if (MovePiece(m) == kPawn && MoveCaptured(m) == kPawn && tree->position.board[MoveTo(m)] == 0) found = true;
    }
    EXPECT_EQ(found, c.expect_en_passant) << c.fen;
  }
}

TEST(MoveGen, CheckingMovesExcludeCaptures) {
  SearchBlock* tree = TestBlock();
  // Nxd6+ would check but captures.
  const int side = SetupFen(tree, "4k3/4p3/3p4/4P3/4N3/8/8/K3R3 w - - 0 1");
  const auto checks = Generate(GenCheckingMoves, tree, 0, side);
  for (MoveCode m : checks) EXPECT_FALSE(MoveIsCapture(m)) << Text(m);
  EXPECT_EQ(Texts(checks), Split("e4f6"));
}

TEST(MoveGen, CheckingMovesOrder) {
  SearchBlock* tree = TestBlock();
  // Direct checks by knight, bishops, rook and pawn; then the knight c6 that
  // shields the bishop a4 and the bishop g8 that shields the rook h8.
  const int side = SetupFen(tree, "4k1BR/4p3/2N2P2/7N/B7/7B/8/KR6 w - - 0 1");
  EXPECT_EQ(Texts(Generate(GenCheckingMoves, tree, 0, side)),
            Split("h5g7 g8f7 h3d7 b1b8 f6f7 c6d8 c6b8 c6a7 c6e5 c6a5 c6d4 c6b4 "
                  "g8h7 g8e6 g8d5 g8c4 g8b3 g8a2"));
}

// What the checking generator must write, judged from the position after the
// move: a quiet move of a knight, bishop, rook, queen or pawn (single step; a
// promotion only to a queen) that checks directly, pawn promotions excepted,
// or that uncovers a check by a slider behind it, where only rooks, knights
// and pawns uncover a diagonal and only knights, bishops and pawns a line.
bool ShouldBeCheckingMove(SearchBlock* tree, int ply, MoveCode m, int side) {
  const int piece = MovePiece(m), from = MoveFrom(m), to = MoveTo(m);
  if (MoveIsCapture(m) || piece == kKing) return false;
  if (piece == kPawn && (from - to == 16 || to - from == 16)) return false;
  if (MovePromotion(m) && MovePromotion(m) != kQueen) return false;
  PlayMove(tree, ply, m, side);
  const int k = tree->position.king_square[1 - side];
  const uint64_t checkers = AttackersOfSquare(tree, k) & tree->position.bitboards[side][0];
  TakeBackMove(tree, ply, m, side);
  if ((checkers >> to) & 1 && !(piece == kPawn && MovePromotion(m))) return true;
  for (uint64_t rest = checkers & ~(1ULL << to); rest; rest &= rest - 1) {
    const int step = Direction[__builtin_ctzll(rest)][k];
    const bool diagonal = step == 7 || step == -7 || step == 9 || step == -9;
    if (diagonal && (piece == kRook || piece == kKnight || piece == kPawn)) return true;
    if (!diagonal && (piece == kKnight || piece == kBishop || piece == kPawn)) return true;
  }
  return false;
}

struct CrossCheckCounts {
  int positions = 0;
  int in_check = 0;
  int evasions = 0;
  int checking_moves = 0;
};

// Checks all four generators against each other in the current position and
// returns its legal moves.
std::vector<MoveCode> CrossCheck(SearchBlock* tree, int ply, int side, const std::string& where,
                                 CrossCheckCounts& counts) {
  counts.positions++;
  const auto captures = Generate(GenCaptureMoves, tree, ply, side);
  const auto quiet = Generate(GenQuietMoves, tree, ply, side);
  for (MoveCode m : captures)
    EXPECT_TRUE(MoveIsCapture(m) || MovePromotion(m) == kQueen) << where << " capture " << Text(m);
  for (MoveCode m : quiet)
    EXPECT_TRUE(!MoveIsCapture(m) || (MovePromotion(m) && MovePromotion(m) != kQueen)) << where << " quiet " << Text(m);

  std::vector<MoveCode> all = captures;
  all.insert(all.end(), quiet.begin(), quiet.end());
  const std::set<MoveCode> unique(all.begin(), all.end());
  EXPECT_EQ(unique.size(), all.size()) << where << ": a move written twice";

  std::vector<MoveCode> legal;
  std::set<MoveCode> should_check;
  for (MoveCode m : all) {
    if (Legal(tree, ply, m, side)) legal.push_back(m);
    if (ShouldBeCheckingMove(tree, ply, m, side)) should_check.insert(m);
  }

  const auto checks = Generate(GenCheckingMoves, tree, ply, side);
  const std::set<MoveCode> check_set(checks.begin(), checks.end());
  EXPECT_EQ(check_set.size(), checks.size()) << where << ": a checking move written twice";
  EXPECT_EQ(Texts({check_set.begin(), check_set.end()}), Texts({should_check.begin(), should_check.end()}))
      << where << ": checking moves";
  counts.checking_moves += static_cast<int>(checks.size());

  if (IsSquareAttackedBy(tree, tree->position.king_square[side], 1 - side)) {
    counts.in_check++;
    const auto evasions = Generate(GenEvasionMoves, tree, ply, side);
    counts.evasions += static_cast<int>(evasions.size());
    const std::set<MoveCode> evasion_set(evasions.begin(), evasions.end());
    EXPECT_EQ(evasion_set.size(), evasions.size()) << where << ": an evasion written twice";
    for (MoveCode m : evasions) EXPECT_TRUE(Legal(tree, ply, m, side)) << where << " illegal evasion " << Text(m);
    const std::set<MoveCode> legal_set(legal.begin(), legal.end());
    EXPECT_EQ(Texts({evasion_set.begin(), evasion_set.end()}), Texts({legal_set.begin(), legal_set.end()}))
        << where << ": evasions";
  }
  return legal;
}

std::vector<std::string> PerftFens() {
  std::vector<std::string> fens;
  for (const PerftRecord& r : ReadPerftData()) fens.push_back(r.fen);
  return fens;
}

void WalkTree(SearchBlock* tree, int ply, int side, int depth, const std::string& where, CrossCheckCounts& counts) {
  const auto legal = CrossCheck(tree, ply, side, where, counts);
  if (depth == 0 || ::testing::Test::HasFailure()) return;
  for (MoveCode m : legal) {
    PlayMove(tree, ply, m, side);
    WalkTree(tree, ply + 1, 1 - side, depth - 1, where + " " + Text(m), counts);
    TakeBackMove(tree, ply, m, side);
  }
}

// Every node two plies deep from each test position, then random games from
// them that favour checks, so that evasions are met in many shapes.
TEST(MoveGen, GeneratorsAgreeWithEachOther) {
  const auto fens = PerftFens();
  ASSERT_GE(fens.size(), 10u);
  SearchBlock* tree = TestBlock();
  CrossCheckCounts counts;
  std::mt19937 random(20240611);
  for (const std::string& fen : fens) {
    int side = SetupFen(tree, fen);
    WalkTree(tree, 0, side, 2, fen, counts);
    for (int game = 0; game < 40 && !HasFailure(); game++) {
      side = SetupFen(tree, fen);
      std::string where = fen;
      for (int ply = 0; ply < 60 && !HasFailure(); ply++) {
        const auto legal = CrossCheck(tree, ply, side, where, counts);
        if (legal.empty()) break;
        std::vector<MoveCode> checking;
        for (MoveCode m : legal) {
          PlayMove(tree, ply, m, side);
          if (IsSquareAttackedBy(tree, tree->position.king_square[1 - side], side)) checking.push_back(m);
          TakeBackMove(tree, ply, m, side);
        }
        const auto& pool = !checking.empty() && random() % 3 == 0 ? checking : legal;
        const MoveCode m = pool[random() % pool.size()];
        PlayMove(tree, ply, m, side);
        where.append(" ").append(Text(m));
        side = 1 - side;
      }
    }
  }
  RecordProperty("positions", counts.positions);
  RecordProperty("in_check", counts.in_check);
  EXPECT_GT(counts.in_check, 2000);
  EXPECT_GT(counts.checking_moves, 10000);
}

}  // namespace
