// Move text: writing short and long algebraic text, reading short algebraic and
// coordinate text, and the promise that only the scratch plies are touched.
#include "board/notation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "control/display_state.h"
#include "control/output.h"
#include "test_support.h"

namespace {

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Square number from the first two characters, a1 = 0: "e4" gives (4 - 1) * 8 + 4 = 28. There is
// no range check, so the name must be a real square.
int Sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

// A king square of 64 or more counts as no king and gives false, which keeps the attack lookup on
// the board.
bool KingAttacked(const SearchBlock* tree, int side) {
  const int k = tree->position.king_square[side];
  return k < 64 && IsSquareAttackedBy(tree, k, 1 - side);
}

// Makes each generated move, keeps it if the mover's own king is not attacked, and takes it back,
// so the position ends as it began. The state at ply + 1 is overwritten on the way. Captures come
// first in the result, then quiet moves.
std::vector<MoveCode> LegalMoves(SearchBlock* tree, int ply, int side) {
  MoveCode list[512];
  MoveCode* end = GenCaptureMoves(tree, ply, side, list);
  // Quiet moves are appended where the captures ended, so one buffer holds both lists.
  end = GenQuietMoves(tree, ply, side, end);
  std::vector<MoveCode> legal;
  for (MoveCode* m = list; m < end; m++) {
    PlayMove(tree, ply, *m, side);
    if (!KingAttacked(tree, side)) legal.push_back(*m);
    TakeBackMove(tree, ply, *m, side);
  }
  return legal;
}

// "e7e8q" style: the legal move with that origin, destination and promotion, or 0.
MoveCode FindMove(SearchBlock* tree, int ply, int side, const std::string& coord) {
  if (coord.empty()) return 0;
  const int from = Sq(coord.c_str()), to = Sq(coord.c_str() + 2);
  int promotion = 0;
  // The index in this string is the piece code, with a blank at 0 for no promotion: "e7e8q" finds
  // q at 5. An unknown letter gives a value that matches no move.
  if (coord.size() > 4) promotion = static_cast<int>(std::string(" pnbrqk").find(coord[4]));
  for (MoveCode m : LegalMoves(tree, ply, side))
    if (MoveFrom(m) == from && MoveTo(m) == to && MovePromotion(m) == promotion) return m;
  return 0;
}

// The reverse of FindMove: move 0 becomes "", which FindMove turns back into 0.
std::string Coord(MoveCode m) {
  if (m == 0) return "";
  std::string s = {static_cast<char>('a' + FileOf(MoveFrom(m))), static_cast<char>('1' + RankOf(MoveFrom(m))),
                   static_cast<char>('a' + FileOf(MoveTo(m))), static_cast<char>('1' + RankOf(MoveTo(m)))};
  if (MovePromotion(m)) s += " pnbrqk"[MovePromotion(m)];
  return s;
}

// Points the masked print at a temporary file for the life of the object.
class MessageCapture {
 public:
  MessageCapture() : file_(tmpfile()), saved_(MessageStream) { MessageStream = file_; }
  ~MessageCapture() {
    // The global is put back before the file is closed, so it does not point at a closed stream.
    MessageStream = saved_;
    fclose(file_);
  }
  // Returns what was printed since the last call and empties the file, so each call sees one
  // step's output. The flush comes first, because buffered text has to reach the file before it is
  // read and cut.
  std::string Take() {
    fflush(file_);
    std::string text;
    rewind(file_);
    for (int c; (c = fgetc(file_)) != EOF;) text += static_cast<char>(c);
    // Truncating does not move the stream position. Without this rewind the next message would be
    // written at the old offset, after a gap of zero bytes.
    rewind(file_);
    // A failed cut adds a marker, so the comparison in the test fails instead of old text passing
    // as new.
    if (ftruncate(fileno(file_), 0) != 0) text += "<truncate failed>";
    return text;
  }

 private:
  FILE* file_;
  FILE* saved_;
};

// LongAlgebraicOutput is a global switch, so it is reset both before and after each test; a test
// that sets it to 1 and fails half way does not affect the next one. Setup has to run before
// Write, which relies on the side it stores.
class NotationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_ = TestBlock();
    LongAlgebraicOutput = 0;
  }
  void TearDown() override { LongAlgebraicOutput = 0; }
  int Setup(const char* fen) { return side_ = SetupFen(tree_, fen); }
  std::string Write(const std::string& coord) {
    const MoveCode m = FindMove(tree_, 0, side_, coord);
    // Not fatal: the writer then gets move 0 and returns "null", so the text comparison fails as
    // well.
    EXPECT_NE(m, 0) << "no legal move " << coord;
    return MoveToShortAlgebraic(tree_, m, 0, side_);
  }
  SearchBlock* tree_ = nullptr;
  int side_ = 1;
};

struct WriteCase {
  const char* fen;
  const char* move;
  const char* text;
};

TEST_F(NotationTest, WritesShortestTextThatNamesTheMoveAlone) {
  // An origin is added when a second piece of the kind can reach the square. Knights on b1 and f3
  // differ by file, giving "Nbd2"; knights on d1 and d3 share the file, so the rank is used,
  // giving "N1f2". In the castling row the rook lands on f1 facing the king on f8, hence "O-O+".
  const WriteCase cases[] = {
      {kStart, "e2e4", "e4"},
      {kStart, "g1f3", "Nf3"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "f3d2", "Nfd2"},
      {"4k3/8/8/8/8/3N4/8/3N3K w - - 0 1", "d1f2", "N1f2"},
      {"4k3/8/8/8/8/3N4/8/3N3K w - - 0 1", "d3f2", "N3f2"},
      // The b1 knight is pinned, so the other one needs no origin.
      {"4k3/8/8/8/8/5N2/8/rN2K3 w - - 0 1", "f3d2", "Nd2"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "exd5"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
      {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8q", "e8=Q+"},
      {"7k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7e8n", "e8=N"},
      {"2r4k/3P4/8/8/8/8/8/4K3 w - - 0 1", "d7c8n", "dxc8=N"},
      {"2r4k/3P4/8/8/8/8/8/4K3 w - - 0 1", "d7d8q", "d8=Q+"},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "Ra8#"},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8+"},
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O+"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "a8a1", "Rxa1+"},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", "e8d7", "Kd7"},
  };
  for (const auto& c : cases) {
    Setup(c.fen);
    EXPECT_EQ(Write(c.move), c.text) << c.fen << " " << c.move;
  }
}

TEST_F(NotationTest, LongOutputKeepsOriginButCastlingStaysShort) {
  // Set after SetUp has cleared it. The origin now appears even when one piece alone can make the
  // move, as in "Ng1xf3".
  LongAlgebraicOutput = 1;
  const WriteCase cases[] = {
      {kStart, "e2e4", "e2e4"},
      {"4k3/8/8/8/8/5p2/8/6NK w - - 0 1", "g1f3", "Ng1xf3"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
      {"2r4k/3P4/8/8/8/8/8/4K3 w - - 0 1", "d7c8n", "d7xc8=N"},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "Ra1a8#"},
  };
  for (const auto& c : cases) {
    Setup(c.fen);
    EXPECT_EQ(Write(c.move), c.text) << c.fen << " " << c.move;
  }
}

TEST_F(NotationTest, NullMoveAndUnknownMoveAreWrittenWithoutTouchingTheBoard) {
  Setup(kStart);
  EXPECT_STREQ(MoveToShortAlgebraic(tree_, 0, 0, side_), "null");
  // Not a move of this position: shown in long form, never made.
  const BoardState before = tree_->position;
  // e4 is empty in the start position, so making this move would damage the board. The byte
  // comparison below shows that it was left alone.
  EXPECT_STREQ(MoveToShortAlgebraic(tree_, EncodeMove(Sq("e4"), Sq("e5"), kPawn), 0, side_), "e4e5");
  EXPECT_EQ(std::memcmp(&before, &tree_->position, sizeof before), 0);
}

struct ReadCase {
  const char* fen;
  const char* text;
  const char* move;     // expected move, "" for none
  const char* message;  // exact output
};

TEST_F(NotationTest, ReadsShortAndCoordinateText) {
  const char* castle = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  // The pawn has four promotions: "e8" fits all of them and is called ambiguous, while "e7e8" is
  // taken as coordinate text, where the missing piece makes it plainly illegal.
  const char* promo = "7k/4P3/8/8/8/8/8/K7 w - - 0 1";
  // Both the b4 bishop and the b2 pawn can take on c3, so case matters here: a small b means the
  // file and so the pawn, a capital B the bishop, and "bb" the bishop on the b-file.
  const char* bishop_or_pawn = "4k3/8/8/8/1B6/2n5/1P6/7K w - - 0 1";
  // Marks in the text are claims to be tested. An "x" needs a capture and a "+" needs a check, so
  // "Nf3+" fails from the start position. Leaving the "+" out is accepted: "e8=Q" gives check and
  // is still found.
  const ReadCase cases[] = {
      {kStart, "Nf3", "g1f3", ""},
      {kStart, "ng1f3", "g1f3", ""},
      {kStart, "g1f3", "g1f3", ""},
      {kStart, "N1f3", "g1f3", ""},
      {kStart, "Ngf3", "g1f3", ""},
      {kStart, "Ng1xf3", "", "Illegal move: Ng1xf3\n"},
      {kStart, "Nxf3", "", "Illegal move: Nxf3\n"},
      {"4k3/8/8/8/8/5p2/8/6NK w - - 0 1", "Nxf3", "g1f3", ""},
      {castle, "O-O", "e1g1", ""},
      {castle, "0-0-0", "e1c1", ""},
      {castle, "o-o", "e1g1", ""},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O", "e8c8", ""},
      {"r3k2r/8/8/8/8/8/8/R3K2R b - - 0 1", "O-O", "", "Illegal move: O-O\n"},
      {promo, "e8=Q", "e7e8q", ""},
      {promo, "e8q", "e7e8q", ""},
      {promo, "e8=N", "e7e8n", ""},
      {promo, "e7e8q", "e7e8q", ""},
      {promo, "e7e8=R", "e7e8r", ""},
      {promo, "e7e8B", "e7e8b", ""},
      {promo, "e8", "", "Illegal move (ambiguous): e8\n"},
      {promo, "e7e8", "", "Illegal move: e7e8\n"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "exd5", "e4d5", ""},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5d6", ""},
      {bishop_or_pawn, "bxc3", "b2c3", ""},
      {bishop_or_pawn, "Bxc3", "b4c3", ""},
      {bishop_or_pawn, "bbxc3", "b4c3", ""},
      {"8/8/8/4k3/8/8/8/4K1N1 w - - 0 1", "Nf3+", "g1f3", ""},
      {kStart, "Nf3+", "", "Illegal move: Nf3+\n"},
      {kStart, "e2e4+", "", "Illegal move: e2e4+\n"},
      // Long output writes checks on coordinate-like text; "+" then asks for check.
      {"8/8/8/3k4/8/4P3/8/4K3 w - - 0 1", "e3e4+", "e3e4", ""},
      {promo, "e7e8q+", "e7e8q", ""},
      {promo, "e7e8=N+", "", "Illegal move: e7e8=N+\n"},
      {kStart, "Nf3!?", "g1f3", ""},
      {kStart, "e4?", "e2e4", ""},
      {kStart, "", "", ""},
      {kStart, "!!", "", ""},
      {kStart, "Kz9", "", "Illegal move (unrecognizable): Kz9\n"},
      {kStart, "e9", "", "Illegal move (unrecognizable): e9\n"},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "Ra8#", "a1a8", ""},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "e5", "e7e5", ""},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", "Nc6", "b8c6", ""},
  };
  MessageCapture capture;
  for (const auto& c : cases) {
    Setup(c.fen);
    // Drops anything printed while the position was set up, so the later comparison sees the
    // parser's output alone.
    capture.Take();
    char text[64];
    // The parser may shorten its argument in place, so it gets a writable copy, made afresh for
    // the silent call.
    std::strcpy(text, c.text);
    const MoveCode m = ParseMoveText(tree_, text, 0, side_, 0, 0);
    EXPECT_EQ(Coord(m), c.move) << c.fen << " '" << c.text << "'";
    if (*c.move) {
      // Coordinates say nothing of the piece moved or taken, so the whole move code is compared
      // too.
      EXPECT_EQ(m, FindMove(tree_, 0, side_, c.move)) << c.text;
    }
    EXPECT_EQ(capture.Take(), c.message) << c.fen << " '" << c.text << "'";
    // Silent mode says nothing and finds the same move.
    std::strcpy(text, c.text);
    EXPECT_EQ(ParseMoveText(tree_, text, 0, side_, 1, 0), m) << c.text;
    EXPECT_EQ(capture.Take(), "") << c.text;
  }
}

TEST_F(NotationTest, AnnotationMarksAreCutInPlace) {
  Setup(kStart);
  char text[] = "Nf3!?";
  EXPECT_EQ(Coord(ParseMoveText(tree_, text, 0, side_, 1, 0)), "g1f3");
  // The parser ends the string at the first mark in the caller's own buffer, so callers must pass
  // writable text and not a literal.
  EXPECT_STREQ(text, "Nf3");
}

TEST_F(NotationTest, OverlongAndTruncatedTextIsRejectedSafely) {
  Setup(kStart);
  MessageCapture capture;
  std::string junk(10000, 'N');
  junk += "f3";
  EXPECT_EQ(ParseMoveText(tree_, junk.data(), 0, side_, 0, 0), 0);
  // The message must repeat all 10002 characters, so no fixed-size buffer may cut it on the way
  // out.
  EXPECT_EQ(capture.Take(), "Illegal move (unrecognizable): " + junk + "\n");

  // Coordinate text followed by a blank ends there; anything else matches nothing.
  std::string spaced = "e2e4 " + std::string(5000, 'z');
  EXPECT_EQ(Coord(ParseMoveText(tree_, spaced.data(), 0, side_, 0, 0)), "e2e4");
  EXPECT_EQ(capture.Take(), "");

  // Direct coordinate calls with short or odd text read nothing past the end.
  for (const char* text : {"e", "e2", "e2e", "e2e4=", "i2i4", "e0e4"}) {
    EXPECT_EQ(ParseCoordinateMove(tree_, text, 0, side_, 0, 0), 0) << text;
    EXPECT_EQ(capture.Take(), std::string("Illegal move: ") + text + "\n");
  }
  // Empty text is no move but also no error, so nothing is printed, unlike the short texts above.
  EXPECT_EQ(ParseCoordinateMove(tree_, "", 0, side_, 0, 0), 0);
  EXPECT_EQ(capture.Take(), "");
}

TEST_F(NotationTest, ReplyListSuppliesTheCandidates) {
  Setup(kStart);
  std::vector<MoveCode> legal = LegalMoves(tree_, 0, side_);
  // Fatal on purpose: the loop below writes one list slot per legal move, and 256 is the most the
  // test allows.
  ASSERT_LE(legal.size(), 256u);
  PonderReplyCount = static_cast<int>(legal.size());
  for (size_t i = 0; i < legal.size(); i++) PonderReplyList[i] = legal[i];
  // Knock g1-f3 out, as an illegal reply would be.
  for (size_t i = 0; i < legal.size(); i++)
    if (Coord(legal[i]) == "g1f3") PonderReplyList[i] = 0;

  char e4[] = "e4", nf3[] = "Nf3", nc3[] = "b1c3", g1f3[] = "g1f3";
  EXPECT_EQ(Coord(ParseMoveText(tree_, e4, 0, side_, 1, 1)), "e2e4");
  EXPECT_EQ(Coord(ParseMoveText(tree_, nc3, 0, side_, 1, 1)), "b1c3");
  // Both the short and the coordinate form must fail, which shows that the list and not the board
  // decides which moves exist.
  EXPECT_EQ(ParseMoveText(tree_, nf3, 0, side_, 1, 1), 0);
  EXPECT_EQ(ParseMoveText(tree_, g1f3, 0, side_, 1, 1), 0);
  // An empty slot is no move, not a1-a1.
  EXPECT_EQ(ParseCoordinateMove(tree_, "a1a1", 0, side_, 1, 1), 0);
  // While pondering the board holds the predicted move: coordinate text
  // still names the reply, though its origin square is now empty.
  const MoveCode predicted = legal[0];
  PlayMove(tree_, 0, predicted, side_);
  char e2e4[] = "e2e4", predicted_text[8];
  snprintf(predicted_text, sizeof(predicted_text), "%s", Coord(predicted).c_str());
  EXPECT_EQ(Coord(ParseMoveText(tree_, e2e4, 0, side_, 1, 1)), "e2e4");
  // In the start position the first generated move is g1h3. With it on the board g1 is empty and
  // h3 is taken, yet its text must still give the same move.
  EXPECT_EQ(ParseMoveText(tree_, predicted_text, 0, side_, 1, 1), predicted) << predicted_text;
  TakeBackMove(tree_, 0, predicted, side_);
  // The reply count is global and outlives the test, so it is cleared for the tests that follow.
  PonderReplyCount = 0;
}

// Checks one move both ways; returns a description of what went wrong, or "".
std::string RoundTrip(SearchBlock* tree, MoveCode move, int ply, int side) {
  // Copied into a string at once, as the text is needed for the messages after further calls on
  // the same tree.
  const std::string text = MoveToShortAlgebraic(tree, move, ply, side);
  char buffer[32];
  std::strcpy(buffer, text.c_str());
  const MoveCode read = ParseMoveText(tree, buffer, ply, side, 0, 0);
  if (read != move) return "'" + text + "' read back as '" + Coord(read) + "' for " + Coord(move);
  // The suffix must say what the position says.
  PlayMove(tree, ply, move, side);
  const bool check = KingAttacked(tree, 1 - side);
  // The reply list is built at ply + 1, where PlayMove has just put the new state. Without check
  // an empty list is stalemate, which gets no suffix.
  const bool mate = check && LegalMoves(tree, ply + 1, 1 - side).empty();
  TakeBackMove(tree, ply, move, side);
  const char last = text.back();
  const char expected = mate ? '#' : check ? '+' : 0;
  // Reduces the last character to a suffix or 0: "Ra8#" gives '#', while the 4 of "e4" gives 0.
  if ((last == '#' || last == '+' ? last : 0) != expected) return "'" + text + "' has the wrong suffix";
  return "";
}

TEST_F(NotationTest, EveryMoveReadsBackToItselfToDepthTwo) {
  const std::vector<PerftRecord> records = ReadPerftData();
  ASSERT_FALSE(records.empty());
  MessageCapture capture;
  std::vector<std::string> failures;
  int positions = 0;
  long expected_moves = 0, moves = 0;
  for (const PerftRecord& record : records) {
    const std::string& fen = record.fen;
    // Each position is walked twice, in short and in long form, and each walk visits the moves of
    // depth one and two. The start position, with 20 and 400 leaves, would add 2 * (20 + 400) =
    // 840.
    for (const auto& [depth, leaves] : record.counts)
      if (depth <= 2) expected_moves += 2 * static_cast<long>(leaves);
    for (int longform = 0; longform <= 1; longform++) {
      LongAlgebraicOutput = longform;
      const int side = SetupFen(tree_, fen);
      positions++;
      for (MoveCode m : LegalMoves(tree_, 0, side)) {
        moves++;
        std::string fault = RoundTrip(tree_, m, 0, side);
        // Faults are collected rather than reported one by one, so a broken rule gives a count and
        // one example instead of thousands of lines.
        if (!fault.empty()) failures.push_back(fen + ": " + fault);
        PlayMove(tree_, 0, m, side);
        // Replies are tested at ply 1 with m still on the board. RoundTrip has to leave the
        // position as it found it, or the take-back of m would not fit.
        for (MoveCode r : LegalMoves(tree_, 1, 1 - side)) {
          moves++;
          fault = RoundTrip(tree_, r, 1, 1 - side);
          if (!fault.empty()) failures.push_back(fen + " after " + Coord(m) + ": " + fault);
        }
        TakeBackMove(tree_, 0, m, side);
      }
    }
  }
  // Each FEN counts twice, so this asks for at least 12 of them.
  EXPECT_GE(positions, 24);
  EXPECT_EQ(moves, expected_moves);
  EXPECT_EQ(capture.Take(), "");
  EXPECT_TRUE(failures.empty()) << failures.size() << " failures, first: " << (failures.empty() ? "" : failures[0]);
}

TEST_F(NotationTest, MoveTextUsesOnlyTheScratchPlies) {
  Setup(kStart);
  // Play a game from text, as the game loop does.
  const char* game =
      "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O h3 Nb8 d4 Nbd7 c4 c6 cxb5 axb5 Nc3 Bb7 "
      "Bg5 b4 Nb1 h6 Bh4 c5 dxe5 Nxe4 Bxe7 Qxe7 exd6 Qf6 Nbd2 Nxd6 Nc4 Nxc4 Bxc4 Nb6 Ne5 Rae8 Bxf7+ Rxf7 "
      "Nxf7 Rxe1+ Qxe1 Kxf7";
  // strtok writes terminators into its input, so the game is copied out of the literal first.
  std::string words = game;
  int side = side_;
  for (char* w = std::strtok(words.data(), " "); w; w = std::strtok(nullptr, " ")) {
    const MoveCode m = ParseMoveText(tree_, w, 0, side, 1, 0);
    ASSERT_NE(m, 0) << w;
    PlayMoveAtRoot(tree_, m, side);
    side = 1 - side;
  }
  // Listed for both sides, and before the record is filled: LegalMoves makes moves at ply 0 and so
  // overwrites the state at ply 1, which would spoil the pattern and the snapshot.
  std::vector<MoveCode> legal[2] = {LegalMoves(tree_, 0, 0), LegalMoves(tree_, 0, 1)};
  // Dress the record up as if a search were running in it.
  for (int i = 0; i < kMoveListSize; i++) tree_->move_list[i] = 0x5a5a5a5a + i;
  for (int p = 0; p < kPlyCount; p++) {
    tree_->last[p] = tree_->move_list + 40 * p;
    tree_->save_hash_key[p] = 0x1234567800000000ULL + p;
    // Ply 0 keeps its real state, because the position is read from there. The other plies get
    // values that differ from ply to ply, so that a stray write shows.
    if (p > 0) tree_->ply_state[p] = PlyState{static_cast<uint8_t>(p), {1, 2}, static_cast<uint8_t>(p)};
  }
  auto before = std::make_unique<SearchBlock>();
  // A byte copy carries the padding along, which the memcmp of whole blocks at the end depends on.
  std::memcpy(before.get(), tree_, sizeof(SearchBlock));

  MessageCapture capture;
  for (int longform = 0; longform <= 1; longform++) {
    LongAlgebraicOutput = longform;
    for (int s = 0; s < 2; s++) {
      for (MoveCode m : legal[s]) {
        char text[32];
        // The parser needs writable text, and the writer hands back a const pointer.
        std::strcpy(text, MoveToShortAlgebraic(tree_, m, 0, s));
        EXPECT_EQ(ParseMoveText(tree_, text, 0, s, 1, 0), m) << text;
      }
    }
  }
  std::string junk(100000, 'x');
  // The failure paths have to respect the same limit as successful reads: first overlong junk,
  // then a piece letter with no square.
  ParseMoveText(tree_, junk.data(), 0, side, 0, 0);
  char ambiguous[] = "R";
  ParseMoveText(tree_, ambiguous, 0, side, 0, 0);

  // Everything but the scratch plies and the unused tail of the repetition lists is as it was.
  SearchBlock* after = tree_;
  // Copies the permitted changes into the snapshot, so that whatever still differs is a forbidden
  // write. The ply_state loop runs one entry further, as a move made at ply p puts its new state
  // at p + 1.
  for (int p = kScratchPly; p < 67; p++) {
    before->save_hash_key[p] = after->save_hash_key[p];
    before->save_pawn_hash_key[p] = after->save_pawn_hash_key[p];
  }
  for (int p = kScratchPly; p < 68; p++) before->ply_state[p] = after->ply_state[p];
  for (int s = 0; s < 2; s++)
    for (int i = after->rep_index[s]; i < kRepListSize; i++) before->rep_list[s][i] = after->rep_list[s][i];
  // The narrower comparisons come first so that a failure names the damaged part; the last one
  // covers the whole block.
  EXPECT_EQ(std::memcmp(before->move_list, after->move_list, sizeof after->move_list), 0);
  EXPECT_EQ(std::memcmp(before->ply_state, after->ply_state, sizeof after->ply_state), 0);
  EXPECT_EQ(std::memcmp(&before->position, &after->position, sizeof after->position), 0);
  EXPECT_EQ(std::memcmp(before.get(), after, sizeof(SearchBlock)), 0);
}

TEST_F(NotationTest, WrittenTextBelongsToTheCallingThread) {
  Setup(kStart);
  auto other = std::make_unique<SearchBlock>();
  // The worker gets its own block, because finding and writing a move makes moves on the tree, and
  // two threads doing so on one tree would collide.
  std::memcpy(other.get(), tree_, sizeof(SearchBlock));
  const char* mine = MoveToShortAlgebraic(tree_, FindMove(tree_, 0, 1, "e2e4"), 0, 1);
  std::string theirs;
  std::thread worker([&] { theirs = MoveToShortAlgebraic(other.get(), FindMove(other.get(), 0, 1, "g1f3"), 0, 1); });
  worker.join();
  EXPECT_EQ(theirs, "Nf3");
  // Read after the worker has finished: with one buffer shared by all threads, this pointer would
  // now show "Nf3".
  EXPECT_STREQ(mine, "e4");
}

}  // namespace
