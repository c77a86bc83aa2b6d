#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "board/tables.h"
#include "control/game_state.h"
#include "control/material_draw.h"
#include "control/setup.h"
#include "search/search_globals.h"
#include "test_support.h"

namespace {

TEST(PositionKeys, FirstDrawsMatchTheFixedSequence) {
  EnsureBoardTables();
  EXPECT_EQ(PieceSquareKeys[kWhite][kPawn][0], 0x4890d6a4039b11bfULL);
  EXPECT_EQ(PieceSquareKeys[kBlack][kPawn][0], 0xa7e3a10437539b8aULL);
  EXPECT_EQ(EnPassantKeys[0], 0u);
  for (int sq = 0; sq < 64; sq++) EXPECT_EQ(PieceSquareKeys[kWhite][0][sq], 0u);
}

// Book files store keys made from these tables: every build must draw the
// same 838 values. The digest was recorded once and pins the whole sequence.
TEST(PositionKeys, WholeSequenceIsPinned) {
  EnsureBoardTables();
  uint64_t digest = 0;
  auto mix = [&](uint64_t k) { digest = (digest ^ k) * 0x100000001b3ULL; };
  for (int sq = 0; sq < 64; sq++)
    for (int t = 1; t <= 6; t++) {
      mix(PieceSquareKeys[kWhite][t][sq]);
      mix(PieceSquareKeys[kBlack][t][sq]);
    }
  for (int i = 0; i < 2; i++) {
    mix(CastleRightKeys[kWhite][i]);
    mix(CastleRightKeys[kBlack][i]);
  }
  for (int sq = 1; sq <= 64; sq++) mix(EnPassantKeys[sq]);
  mix(SideToMoveKeys[0]);
  mix(SideToMoveKeys[1]);
  EXPECT_EQ(digest, 0xe5c6a0c2d6f28902ULL);
}

TEST(PositionKeys, CastleAndEnPassantTermsOfTheHashKey) {
  SearchBlock* tree = TestBlock();
  SetupText[0] = 0;
  ResetToStartPosition(tree);
  const uint64_t with_rights = tree->position.hash_key;
  uint64_t pieces_only = 0;
  for (int sq = 0; sq < 64; sq++) {
    int code = tree->position.board[sq];
    if (code) pieces_only ^= PieceSquareKeys[code > 0][code > 0 ? code : -code][sq];
  }
  EXPECT_EQ(with_rights, pieces_only);  // all rights held: no castle key

  tree->ply_state[0].castle[0] = tree->ply_state[0].castle[1] = 0;
  RebuildDerivedBoardData(tree);
  EXPECT_EQ(tree->position.hash_key, pieces_only ^ CastleRightKeys[0][0] ^ CastleRightKeys[0][1] ^
                                         CastleRightKeys[1][0] ^ CastleRightKeys[1][1]);

  SetupFen(tree, "4k3/8/8/3Pp3/8/8/8/4K3 w - e6");
  const uint64_t with_target = tree->position.hash_key;
  ASSERT_EQ(tree->ply_state[0].enpassant_target, 44);
  tree->ply_state[0].enpassant_target = 0;
  RebuildDerivedBoardData(tree);
  EXPECT_EQ(with_target ^ tree->position.hash_key, EnPassantKeys[44]);
}

TEST(PositionRebuild, DerivedDataOfAnArbitraryBoard) {
  SearchBlock* tree = TestBlock();
  memset(tree->position.board, 0, 64);
  tree->ply_state[0] = PlyState{};
  tree->position.board[60] = -kKing;
  tree->position.board[10] = kQueen;
  tree->position.board[20] = kPawn;
  tree->position.board[50] = -kBishop;
  RebuildDerivedBoardData(tree);
  const BoardState& p = tree->position;
  EXPECT_EQ(p.king_square[kWhite], 64);
  EXPECT_EQ(p.king_square[kBlack], 60);
  EXPECT_EQ(p.material_evaluation, 970 + 100 - 325 - 40000);
  EXPECT_EQ(p.counts[kWhite][0], 9);
  EXPECT_EQ(p.counts[kBlack][0], 3);
  EXPECT_EQ(p.TotalAllPieces, 4);
  EXPECT_EQ(p.bishops_queens, SetMask[10] | SetMask[50]);
  EXPECT_EQ(p.rooks_queens, SetMask[10]);
  EXPECT_EQ(p.pawn_hash_key, PieceSquareKeys[kWhite][kPawn][20]);
}

// A draw by material is claimed only where no sequence of legal moves can
// mate; material that cannot force a mate is only drawish (an offer).
TEST(MaterialDraw, StatusByMaterial) {
  SearchBlock* tree = TestBlock();
  DrawScoreBySide[0] = DrawScoreBySide[1] = 0;
  const struct {
    const char* fen;
    bool impossible;  // MateIsImpossible
    int value;
    int expected;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - -", true, 0, 2},           // bare kings
      {"4k3/8/8/8/8/8/8/4KN2 w - -", true, 0, 2},          // a knight
      {"4k3/8/8/8/8/8/8/2B1K3 b - -", true, 0, 2},         // a bishop
      {"2b1k3/8/8/8/8/8/8/4KB2 w - -", true, 0, 2},        // bishops of one colour, one each
      {"4k3/8/8/8/8/4B3/8/2B1K1B1 w - -", true, 0, 2},     // three bishops of one colour
      {"4k3/8/8/3n4/8/8/8/2B1K3 w - -", false, 0, 1},      // a minor each: mate can arise
      {"8/6B1/8/8/4k3/7K/7n/8 w - - 0 84", false, 0, 1},   // bishop v knight
      {"5B2/8/8/6Kb/8/4k3/8/8 w - - 0 110", false, 0, 1},  // bishops on opposite colours
      {"8/8/8/4kN2/5n2/4K3/8/8 b - - 0 82", false, 0, 1},  // knight v knight
      {"4k3/8/8/8/8/8/8/2B1KB2 w - -", false, 0, 0},       // bishops of both colours
      {"4k3/8/8/8/8/8/8/2N1KN2 w - -", false, 0, 1},       // two knights cannot force mate
      {"4k3/8/8/8/8/8/8/2B1KN2 w - -", false, 0, 0},       // bishop and knight win
      {"1n2kn2/8/8/8/8/8/8/2B1KB2 w - -", false, 0, 1},    // equal minors
      {"4k3/8/8/8/8/8/8/R3K3 w - -", false, 0, 0},         // rook wins
      {"4k3/8/8/8/8/8/8/4KN2 w - -", true, 5, 0},          // not the draw score
      {"4k3/p7/8/8/8/8/8/4K3 w - -", false, 0, 0},         // a pawn
  };
  for (const auto& c : cases) {
    SetupFen(tree, c.fen);
    EXPECT_EQ(MateIsImpossible(tree->position), c.impossible) << c.fen;
    EXPECT_EQ(MaterialDrawStatus(tree, c.value), c.expected) << c.fen;
  }
}

TEST(BoardDiagram, StartPositionText) {
  SearchBlock* tree = TestBlock();
  SetupText[0] = 0;
  ResetToStartPosition(tree);
  char* text = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&text, &size);
  PrintBoardDiagram(stream, tree->position);
  fclose(stream);
  const std::string rule = "       +---+---+---+---+---+---+---+---+\n";
  const std::string expected =
      "\n" + rule + "    8  |<R>|<N>|<B>|<Q>|<K>|<B>|<N>|<R>|\n" + rule + "    7  |<P>|<P>|<P>|<P>|<P>|<P>|<P>|<P>|\n" +
      rule + "    6  |   | . |   | . |   | . |   | . |\n" + rule + "    5  | . |   | . |   | . |   | . |   |\n" + rule +
      "    4  |   | . |   | . |   | . |   | . |\n" + rule + "    3  | . |   | . |   | . |   | . |   |\n" + rule +
      "    2  |-P-|-P-|-P-|-P-|-P-|-P-|-P-|-P-|\n" + rule + "    1  |-R-|-N-|-B-|-Q-|-K-|-B-|-N-|-R-|\n" + rule +
      "         a   b   c   d   e   f   g   h\n\n";
  EXPECT_EQ(std::string(text, size), expected);
  free(text);
}

}  // namespace
