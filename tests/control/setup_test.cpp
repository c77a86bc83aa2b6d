/*
 * Feeds FEN strings to SetupFen and checks three results: the text printed, the position left in
 * the tree, and the global side to move, GameWtm. A refused string must print its errors and leave
 * the standard start position, while an accepted one must print nothing. The tests share GameWtm
 * and SetupText, so each sets up its own position before looking at them. The last test takes the
 * other way in, where ResetToStartPosition reads the FEN from SetupText.
 */
#include <gtest/gtest.h>

#include <string>

#include "control/game_state.h"
#include "control/position_save.h"
#include "control/setup.h"
#include "test_support.h"

namespace {

// Returns just what SetupFen prints, so an empty string means that the FEN was accepted without
// complaint. The capture has to be closed by GetCapturedStdout before another one starts, since
// gtest allows one stdout capture at a time.
std::string SetupOutput(SearchBlock* tree, const std::string& fen) {
  testing::internal::CaptureStdout();
  SetupFen(tree, fen);
  return testing::internal::GetCapturedStdout();
}

// The side to move is tested apart from the board because SamePosition is handed only the two
// positions, and the side lives in GameWtm.
bool IsStandardStart(SearchBlock* tree) {
  static SearchBlock start;
  SetStandardStartPosition(&start);
  return SamePosition(start.position, tree->position) && GameWtm == 1;
}

const char kFallback[] = "Illegal position, using normal initial chess position\n";

TEST(FenSetup, ErrorsPrintTheirMessagesAndFallBack) {
  SearchBlock* tree = TestBlock();
  const struct {
    const char* fen;
    // A std::string rather than a char pointer, so that kFallback can be appended with + below.
    std::string expected;
  } cases[] = {
      {"rnbqkbnrr/8/8/8/8/8/8/4K3 w",
       "more than 8 squares on one rank\nillegal position, no white king\nbad string = "
       "\"rnbqkbnrr/8/8/8/8/8/8/4K3\"\n"},
      {"",
       "side to move is bad\nillegal position, no white king\nillegal position, no black king\nbad string = \"\"\n"},
      {"4k3/8/8/8/8/8/8/4K2R w KQ -",
       "ERROR-- castling status does not match board position\nbad string = \"4k3/8/8/8/8/8/8/4K2R\"\n"},
      {"4k3/8/8/8/4P3/8/8/4K3 b - e4",
       "enpassant status is bad (must be on 3rd/6th rank only.\nbad string = \"4k3/8/8/8/4P3/8/8/4K3\"\n"},
      {"4k3/8/8/8/8/8/8/4K3 w - a1",
       "enpassant status is bad (must be on 3rd/6th rank only.\nbad string = \"4k3/8/8/8/8/8/8/4K3\"\n"},
      {"4k3/8/8/8/8/8/8/4K3 w X", "castling status is bad.\nbad string = \"4k3/8/8/8/8/8/8/4K3\"\n"},
      {"4k3/8/8/8/8/8/8/4K3 w - z9", "enpassant status is bad.\nbad string = \"4k3/8/8/8/8/8/8/4K3\"\n"},
      // The counters after a bad field do not hide it.
      {"4k3/8/8/8/8/8/8/4K3 w - z9 0 1", "enpassant status is bad.\nbad string = \"4k3/8/8/8/8/8/8/4K3\"\n"},
      {"qrknnrbb/pppppppp/8/8/8/8/PPPPPPPP/QRKNNRBB w KQkq 0 1",
       "ERROR-- castling status does not match board position\n"
       "ERROR-- castling status does not match board position\n"
       "ERROR-- castling status does not match board position\n"
       "ERROR-- castling status does not match board position\n"
       "bad string = \"qrknnrbb/pppppppp/8/8/8/8/PPPPPPPP/QRKNNRBB\"\n"},
      {"4k3/pppppppp/p7/8/8/8/8/4K3 w",
       "illegal position, too many black pawns\nbad string = \"4k3/pppppppp/p7/8/8/8/8/4K3\"\n"},
      {"P3k3/8/8/8/8/8/8/4K3 w",
       "illegal position, white pawns on first/eighth rank(s)\nbad string = \"P3k3/8/8/8/8/8/8/4K3\"\n"},
      {"QQQk4/PPPPPPPP/8/8/8/8/8/4K3 w",
       "illegal position, too many white queens\nbad string = \"QQQk4/PPPPPPPP/8/8/8/8/8/4K3\"\n"},
      {"4k3/8/8/8/8/8/8/8 w", "illegal position, no white king\nbad string = \"4k3/8/8/8/8/8/8/8\"\n"},
      {"4k3/8/8/8/8/8/8/K3K3 w", "illegal position, too many white kings\nbad string = \"4k3/8/8/8/8/8/8/K3K3\"\n"},
      {"4k3/8/8/8/8/8/4R3/4K3 w", "ERROR side not on move is in check!\nbad string = \"4k3/8/8/8/8/8/4R3/4K3\"\n"},
  };
  for (const auto& c : cases) {
    // Errors add up before the single "bad string" line: the empty FEN gives three. That line
    // quotes the piece placement only, without the side or later fields.
    EXPECT_EQ(SetupOutput(tree, c.fen), c.expected + kFallback) << c.fen;
    EXPECT_TRUE(IsStandardStart(tree)) << c.fen;
  }
}

TEST(FenSetup, LegalLimitsPass) {
  SearchBlock* tree = TestBlock();
  // eight pawns and two queens: p + Q = 10 is allowed
  EXPECT_EQ(SetupOutput(tree, "4k3/8/8/8/8/QQ6/PPPPPPPP/4K3 w"), "");
  // The fallback position has one white queen, so 2 also shows that this FEN was really loaded.
  // Three queens with eight pawns, 11 in sum, are refused in the test above.
  EXPECT_EQ(tree->position.counts[kWhite][kQueen], 2);
  EXPECT_EQ(SetupOutput(tree, "8/8/8/8/8/8/8/K6k w - -"), "");
  // Squares count from a1 = 0 along the rank, which makes h1 7.
  EXPECT_EQ(tree->position.king_square[kWhite], 0);
  EXPECT_EQ(tree->position.king_square[kBlack], 7);
  EXPECT_EQ(SetupOutput(tree, "8/8/8/8/8/8/8/K6k b"), "");
  EXPECT_EQ(GameWtm, 0);
}

TEST(FenSetup, CastlingAndEnPassantFields) {
  SearchBlock* tree = TestBlock();
  SetupFen(tree, "r3k2r/8/8/8/8/8/8/R3K2R w KQkqKK -");
  // Castling rights are bits: 2 is the queen side, as the "Q" case in the last test shows, and 3
  // is both sides.
  EXPECT_EQ(tree->ply_state[0].castle[kWhite], 3);  // a repeated letter adds nothing
  EXPECT_EQ(tree->ply_state[0].castle[kBlack], 3);
  SetupFen(tree, "r3k2r/8/8/8/8/8/8/R2K3R w KQkq -");
  // Both rooks stand on a1 and h1 here, unlike in the QRKNNRBB case above, which reports errors.
  EXPECT_EQ(tree->ply_state[0].castle[kWhite], 0);  // the king is not at home
  // the target stays only with a pawn that can take onto it
  SetupFen(tree, "4k3/8/8/8/4P3/8/8/4K3 b - e3");
  // Zero means no target. It is also the number of a1, but a target can only lie on the 3rd or 6th
  // rank.
  EXPECT_EQ(tree->ply_state[0].enpassant_target, 0);
  SetupFen(tree, "4k3/8/8/8/3pP3/8/8/4K3 b - e3");
  // The black pawn on d4 can take onto e3, which is 2 * 8 + 4 = 20.
  EXPECT_EQ(tree->ply_state[0].enpassant_target, 20);
  SetupFen(tree, "4k3/8/8/8/3pP3/8/8/4K3 w - e3");  // wrong side to move for that target
  EXPECT_EQ(tree->ply_state[0].enpassant_target, 0);
  EXPECT_EQ(SetupOutput(tree, "4k3/8/8/8/8/8/8/4K3 w - - 12 40 extra words"), "");
}

// A number where the castling or en-passant field would stand begins the
// move counters: the fields before it are read, the missing ones are empty.
TEST(FenSetup, FieldsEndWhereTheCountersBegin) {
  SearchBlock* tree = TestBlock();
  const struct {
    const char* fen;
    const char* position;  // as savepos writes it
  } cases[] = {
      // xboard's nocastle variant: no castling field.
      {"qrknnrbb/pppppppp/8/8/8/8/PPPPPPPP/QRKNNRBB w - 0 1", "qrknnrbb/pppppppp/8/8/8/8/PPPPPPPP/QRKNNRBB w - -"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq 0 1",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -"},
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
       "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w -", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -"},
      // Counters right after the side: no castling and no en-passant field.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b 0 1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b - -"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w 12", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -"},
      // Short ranks and an extra rank stay lenient with the counters too.
      {"4k/8/8/8/8/8/8/4K/8 w - 0 1", "4k3/8/8/8/8/8/8/4K3 w - -"},
  };
  for (const auto& c : cases) {
    // Needed besides the text comparison: the "w KQkq 0 1" row expects the standard start, which a
    // refused FEN would leave as well.
    EXPECT_EQ(SetupOutput(tree, c.fen), "") << c.fen;
    char fen[128];
    FormatPositionFen(tree, GameWtm, fen, sizeof(fen));
    EXPECT_STREQ(fen, c.position) << c.fen;
  }
}

TEST(FenSetup, StoredTextIsUsedByTheReset) {
  SearchBlock* tree = TestBlock();
  snprintf(SetupText, sizeof(SetupText), "4k3/8/8/8/8/8/8/R3K3 b Q -");
  ResetToStartPosition(tree);
  // The standard start also has a rook on a1, so the side and the castling value below are what
  // tell the two positions apart.
  EXPECT_EQ(tree->position.board[0], kRook);
  EXPECT_EQ(GameWtm, 0);
  EXPECT_EQ(tree->ply_state[0].castle[kWhite], 2);
  // An empty text selects the standard start again, and later tests in this process find no stored
  // position.
  SetupText[0] = 0;
  ResetToStartPosition(tree);
  EXPECT_TRUE(IsStandardStart(tree));
}

}  // namespace
