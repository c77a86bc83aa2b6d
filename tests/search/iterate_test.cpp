// The search driver on block 0: mate distances, roots without moves, fixed-
// depth determinism and the exact text of the search's output lines.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <initializer_list>
#include <string>

#include "../control/control_test_support.h"
#include "board/attacks.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "control/game_state.h"
#include "control/interpreter.h"
#include "control/search_command.h"
#include "search/iterate.h"
#include "search/quiet_search_fixture.h"
#include "search/root_moves.h"
#include "search/search_globals.h"
#include "search/search_output.h"
#include "search/transposition.h"
#include "test_support.h"

namespace {

// Fixture for the driver tests. Position() and tree_ come from QuietSearchTest. A test sets up a
// position, passes the side it gets back to Search(), then reads the result from tree_ and the
// search globals.
class SearchDriver : public QuietSearchTest {
 protected:
  // The cap is a global and keeps its value after the call. A depth of 0 does not mean "no
  // search": the tests that stop on a node budget or on a single legal move pass 0 and still
  // search.
  int Search(int side, int depth) {
    IterationDepthCap = depth;
    return RunIterativeDeepening(side, kTimeNormal, 0);
  }
};

// Plays moves given in short algebraic text from the root (ply 1 on) and
// returns them as a variation; the position is restored afterwards.
VariationPath LineFromText(SearchBlock* tree, int side, std::initializer_list<const char*> moves) {
  // Each text is parsed in the position that the moves before it have reached, so every move must
  // be played before the next one is read. Index 0 of pv.moves stays zero, because variations
  // count from ply 1.
  VariationPath pv{};
  int ply = 1;
  for (const char* text : moves) {
    char word[32];
    snprintf(word, sizeof(word), "%s", text);
    const MoveCode move = ParseMoveText(tree, word, ply, side, 1, 0);
    EXPECT_NE(move, 0) << text;
    pv.moves[ply] = move;
    PlayMove(tree, ply, move, side);
    side = 1 - side;
    ply++;
  }
  // ply stands one past the last move here: after 16 moves it is 17 and the length is 16.
  pv.length = static_cast<uint8_t>(ply - 1);
  // After the loop above, side is the side to move next, so it is flipped before each take-back to
  // name the side that made the move. Moves are undone last first, each with the ply it was played
  // at.
  for (int i = pv.length; i >= 1; i--) {
    side = 1 - side;
    TakeBackMove(tree, i, pv.moves[i], side);
  }
  return pv;
}

// Returns the number of moves written to out. The callers here pass arrays of 256 entries.
int LegalMoves(SearchBlock* tree, int ply, int side, MoveCode* out) { return GenerateLegalMoves(tree, ply, side, out); }

// Independent check by full width: can side mate within n moves from ply?
bool MatesWithin(SearchBlock* tree, int ply, int side, int n) {
  // n counts the moves of side alone, so each level of recursion goes two plies deeper and lowers
  // n by one. n must be at least 1, because the depth is cut at n == 1.
  MoveCode moves[256];
  const int count = LegalMoves(tree, ply, side, moves);
  for (int i = 0; i < count; i++) {
    PlayMove(tree, ply, moves[i], side);
    MoveCode replies[256];
    const int r = LegalMoves(tree, ply + 1, 1 - side, replies);
    bool mates;
    // With no reply left, an attacked king is mate and an unattacked one is stalemate, which
    // counts as a failure to mate.
    if (r == 0)
      mates = IsSquareAttackedBy(tree, tree->position.king_square[1 - side], side);
    else if (n == 1)
      mates = false;
    else {
      // Starts true and is cleared by the first reply that escapes, which also ends the loop. One
      // escape is enough to refute the move.
      mates = true;
      for (int j = 0; j < r && mates; j++) {
        PlayMove(tree, ply + 1, replies[j], 1 - side);
        mates = MatesWithin(tree, ply + 2, side, n - 1);
        TakeBackMove(tree, ply + 1, replies[j], 1 - side);
      }
    }
    // The move is taken back before the result is looked at, so the early return also leaves the
    // position as it was.
    TakeBackMove(tree, ply, moves[i], side);
    if (mates) return true;
  }
  return false;
}

// After move from the root: every reply still loses within n - 1 moves.
bool MoveMatesWithin(SearchBlock* tree, int side, MoveCode move, int n) {
  // Same test as in MatesWithin, but for one given move at ply 1. The replies are therefore at ply
  // 2, and side's next move is at ply 3 with n - 1 moves left.
  PlayMove(tree, 1, move, side);
  MoveCode replies[256];
  const int r = LegalMoves(tree, 2, 1 - side, replies);
  bool mates;
  if (r == 0) {
    mates = IsSquareAttackedBy(tree, tree->position.king_square[1 - side], side);
  } else {
    // With n == 1 any legal reply disproves the mate, so the loop is not entered. With n == 2 each
    // reply must allow a mate in one.
    mates = n > 1;
    for (int j = 0; j < r && mates; j++) {
      PlayMove(tree, 2, replies[j], 1 - side);
      mates = MatesWithin(tree, 3, side, n - 1);
      TakeBackMove(tree, 2, replies[j], 1 - side);
    }
  }
  TakeBackMove(tree, 1, move, side);
  return mates;
}

// moves counts the moves of the mating side, not plies: a mate in 2 is three plies long.
struct MateCase {
  const char* fen;
  int moves;
};

// The full-width helpers first prove the length of the mate without using the search. They then
// check the move the search puts first, so any move that mates in time passes, not one fixed move.
TEST_F(SearchDriver, MateInNScoresExactlyAndLeadsWithAMatingMove) {
  const MateCase cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1}, {"1k6/8/2K5/8/8/8/8/7R w - - 0 1", 2},
      {"7r/8/8/8/8/2k5/8/1K6 b - - 0 1", 2},    {"2k5/8/8/2K5/8/8/8/7R w - - 0 1", 3},
      {"k7/8/8/8/4K3/8/8/7Q w - - 0 1", 4},
  };
  for (const MateCase& c : cases) {
    SCOPED_TRACE(c.fen);
    const int side = Position(c.fen);
    // The positions are what they claim: a mate in N and none shorter.
    tree_->ply_state[1] = tree_->ply_state[0];
    // The helpers start at ply 1, which is why the root's ply state has just been copied there.
    ASSERT_TRUE(MatesWithin(tree_, 1, side, c.moves));
    if (c.moves > 1) {
      // Left out for a mate in 1, since MatesWithin needs n to be at least 1.
      ASSERT_FALSE(MatesWithin(tree_, 1, side, c.moves - 1));
    }
    const BoardState before = tree_->position;

    // A mate in N is 2N - 1 plies long, so the cap leaves five iterations to spare: for a mate in
    // 4 that is 7 plies under a cap of 12.
    const int value = Search(side, 2 * c.moves + 4);
    // The mated side has no move at ply 2N and scores -32768 plus that ply. A mate in 1 gives
    // 32766 and a mate in 4 gives 32760. The mated root in the next test follows the same rule at
    // ply 1, with -32767.
    EXPECT_EQ(value, 32768 - 2 * c.moves);
    ASSERT_GE(tree_->pv[0].length, 1);
    const MoveCode first = tree_->pv[0].moves[1];
    EXPECT_TRUE(MoveMatesWithin(tree_, side, first, c.moves)) << MoveToShortAlgebraic(tree_, first, 1, side);
    EXPECT_TRUE(SamePosition(before, tree_->position));
  }
}

// A root without moves still has to leave consistent globals: the value is both returned and
// stored in CompletedIterationValue, the variation is empty and the node count is 1.
TEST_F(SearchDriver, RootsWithoutMovesReturnMateOrDrawAndPrintTheNoMovesLines) {
  struct Case {
    const char* fen;
    int value;
  } cases[] = {
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", -32767},  // mated
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 1},          // stalemate: the draw score
      {"8/8/8/8/8/6k1/5q2/7K w - - 0 1", 1},          // stalemate, White to move
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    const int side = Position(c.fen);
    DisplayOptions = 6;
    StdoutCapture out;
    const int value = Search(side, 5);
    const std::string text = out.Finish();
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(CompletedIterationValue, c.value);
    EXPECT_EQ(RootMoveCount, 0);
    EXPECT_EQ(tree_->pv[0].length, 0);
    EXPECT_EQ(tree_->nodes_searched, 1u);
    EXPECT_EQ(text,
              "              depth   time  score   variation\n"
              "                                    (no moves)\n");
  }
}

}  // namespace

namespace {

// The tests use 36, the width of the depth, time and score columns, which is where continuation
// lines begin.
std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

// Black is to move at the root, so the numbering opens with "1. ..." and scores are printed with
// their sign turned to White's view.
TEST_F(SearchDriver, VariationLineNumbersMovesAndWrapsAtTheLineLength) {
  const int side = Position("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  VariationPath pv = LineFromText(
      tree_, side,
      {"e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6", "O-O", "Be7", "Re1", "b5", "Bb3", "d6", "c3", "O-O", "h3"});
  pv.source = 1;  // ended at a table hit; the wiped table adds no moves
  const BoardState before = tree_->position;
  // The repetition counters are saved as well as the board, because printing must leave both
  // unchanged.
  const int rep_before[2] = {tree_->rep_index[0], tree_->rep_index[1]};
  RootMoveCount = 0;
  NoiseLevel = 0;
  tree_->nodes_searched = 1;  // lines print once the noise level is passed
  NoiseReachedLatch = 0;
  DisplayOptions = 2 | 4 | 64;
  CurrentIteration = 7;
  StdoutCapture out;
  // The 6 gives a plain line, while the 5 used further down adds the arrow after the iteration
  // number. Time is in hundredths of a second, so 1234 prints as 12.34. The score 35 is Black's
  // and prints as -0.35.
  PrintVariationLine(tree_, 6, side, 1234, 35, &pv);
  EXPECT_EQ(out.Finish(), "                7    12.34  -0.35   1. ... e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4\n" + Blanks(36) +
                              "Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6\n" + Blanks(36) + "8. c3 O-O 9. h3 <HT>\n");
  // KibitzText holds the same moves with a leading blank and without the line breaks.
  EXPECT_STREQ(KibitzText,
               " 1. ... e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 <HT>");
  EXPECT_EQ(pv.length, 16);
  EXPECT_TRUE(SamePosition(before, tree_->position));
  EXPECT_EQ(tree_->rep_index[0], rep_before[0]);
  EXPECT_EQ(tree_->rep_index[1], rep_before[1]);

  // End of an iteration, a tablebase end, no move numbers, White's view.
  pv = LineFromText(tree_, side, {"e5", "Nf3"});
  pv.source = 2;
  // Bit 64 is left out this time, and the move numbers disappear from both the printed line and
  // KibitzText.
  DisplayOptions = 2 | 4;
  StdoutCapture out2;
  PrintVariationLine(tree_, 5, side, 6100, -120, &pv);
  // 6100 hundredths are 61 seconds, shown as 1:01. Black's -120 becomes 1.20 for White.
  EXPECT_EQ(out2.Finish(), "                7->   1:01   1.20   e5 Nf3 <EGTB>\n");
  EXPECT_STREQ(KibitzText, " e5 Nf3 <EGTB>");
}

TEST_F(SearchDriver, BelowTheNoiseLevelOnlyTheKibitzTextChanges) {
  const int side = Position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  VariationPath pv = LineFromText(tree_, side, {"d4", "d5"});
  // The node count is far below this level, so nothing is printed even though the display bits set
  // below include those used in the other tests.
  NoiseLevel = 1000000;
  NoiseReachedLatch = 0;
  DisplayOptions = 0xfff;
  StdoutCapture out;
  PrintVariationLine(tree_, 5, side, 0, 0, &pv);
  EXPECT_EQ(out.Finish(), "");
  EXPECT_STREQ(KibitzText, " 1. d4 d5");
}

TEST_F(SearchDriver, TinyOrHugeLineLengthsAndLongLinesStayBounded) {
  const int side = Position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  NoiseLevel = 0;
  tree_->nodes_searched = 1;  // lines print once the noise level is passed
  DisplayOptions = 4 | 64;
  CurrentIteration = 3;
  const VariationPath short_line = LineFromText(tree_, side, {"e4", "e5", "Nf3"});
  // A continuation line starts after 36 columns, so small and negative lengths leave no useful
  // room, and 47 still gives one word per line. The two extremes of int check that working out the
  // width does not overflow.
  for (int length : {0, 10, 46, 47, -5, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(length);
    LineLength = length;
    // A fresh copy for each length, because PrintVariationLine takes a pointer and can change the
    // variation.
    VariationPath pv = short_line;
    StdoutCapture out;
    PrintVariationLine(tree_, 5, side, 0, 0, &pv);
    const std::string text = out.Finish();
    const std::string head = "                3->   0.00   0.00   ";
    if (length == INT_MAX) {
      EXPECT_EQ(text, head + "1. e4 e5 2. Nf3\n");
    } else {  // a width of one column: every blank ends a line
      EXPECT_EQ(text,
                head + "1.\n" + Blanks(36) + "e4\n" + Blanks(36) + "e5\n" + Blanks(36) + "2.\n" + Blanks(36) + "Nf3\n");
    }
  }

  // 64 plies of knight moves with long move numbers overflow KibitzText's
  // 512 characters: the text is cut, the printed line is whole.
  LineLength = 80;
  std::initializer_list<const char*> cycle = {"Nf3", "Nf6", "Ng1", "Ng8"};
  std::vector<const char*> moves;
  // Four moves bring the knights home again, so the cycle can be repeated 16 times and all 64
  // moves stay legal.
  for (int i = 0; i < 16; i++) moves.insert(moves.end(), cycle.begin(), cycle.end());
  VariationPath pv{};
  int s = side;
  for (int ply = 1; ply <= 64; ply++) {
    char word[8];
    snprintf(word, sizeof(word), "%s", moves[static_cast<size_t>(ply - 1)]);
    pv.moves[ply] = ParseMoveText(tree_, word, ply, s, 1, 0);
    ASSERT_NE(pv.moves[ply], 0);
    PlayMove(tree_, ply, pv.moves[ply], s);
    s = 1 - s;
  }
  // The line must be unwound before printing, since PrintVariationLine works from the root
  // position.
  for (int ply = 64; ply >= 1; ply--) {
    s = 1 - s;
    TakeBackMove(tree_, ply, pv.moves[ply], s);
  }
  pv.length = 64;
  pv.source = 1;
  const BoardState before = tree_->position;
  // A seven-digit number makes each pair such as " 1000000. Nf3 Nf6" 17 characters long. 32 pairs
  // need 544, more than the buffer holds.
  MoveNumber = 1000000;
  StdoutCapture out;
  PrintVariationLine(tree_, 5, side, 0, 0, &pv);
  const std::string text = out.Finish();
  MoveNumber = 1;
  // The last place in the buffer is kept for the terminating zero.
  EXPECT_EQ(strlen(KibitzText), static_cast<size_t>(kKibitzTextSize - 1));
  // The first two pairs take 2 * 17 = 34 characters.
  EXPECT_EQ(std::string(" 1000000. Nf3 Nf6 1000001. Ng1 Ng8"), std::string(KibitzText).substr(0, 34));
  // The last of the 32 pairs has number 1000000 + 31. Finding it with its end mark shows that the
  // printed line was not cut along with KibitzText.
  EXPECT_NE(text.find("1000031. Ng1 Ng8 <HT>\n"), std::string::npos);
  EXPECT_TRUE(SamePosition(before, tree_->position));
}

// One call of EmitServerSearchReport: the settings it reads from globals, the arguments that vary,
// and the exact output. An empty expected string means the report is suppressed.
struct ReportCase {
  int type, level, channel;
  const char* title;
  int ics, post;
  int value;
  uint64_t nodes;
  const char* text;
  const char* expected;
};

// A report appears once the level reaches its type, and type 2 adds the variation at level 3.
// Adding 16 turns kibitz into whisper, and ICS mode puts a star in front. Post mode prints its own
// tabbed line whatever the kibitz level.
TEST_F(SearchDriver, ServerReportsFollowTheKibitzLevelChannelAndPostMode) {
  const ReportCase cases[] = {
      {1, 1, 0, "", 0, 0, 3, 0, "", "kibitz mate in 3 moves.\n\n"},
      {1, 1, 0, "", 0, 0, -2, 0, "", "kibitz mated in 2 moves.\n\n"},
      {1, 0, 0, "", 0, 0, 3, 0, "", ""},
      {2, 2, 0, "", 0, 0, 150, 20000, "e4 e5", "kibitz ply=9; eval=+1.50; nps=10K; time=2.00; egtb=4\n"},
      {2, 3, 0, "", 0, 0, 150, 20000, "e4 e5", "kibitz ply=9; eval=+1.50; nps=10K; time=2.00; egtb=4\nkibitz e4 e5\n"},
      {2, 3 + 16, 0, "", 1, 0, 150, 20000, "e4 e5",
       "*whisper ply=9; eval=+1.50; nps=10K; time=2.00; egtb=4\n*whisper e4 e5\n"},
      {4, 4, 5, "", 0, 0, 0, 0, "book", "tell 5 book\n"},
      {4, 4, 5, "TM", 0, 0, 0, 0, "e4", "tell 5 (TM)  e4\n"},
      {5, 5, 0, "", 0, 0, -40, 20000, "Nf3", "kibitz d9-> 10K/s 2.00 -0.40 Nf3 egtb=4\n"},
      {5, 5, 0, "", 0, 0, -40, 4000, "Nf3", ""},
      {6, 6, 0, "", 0, 0, 40, 20000, "Nf3!!", "kibitz d9+ 10K/s 2.00 >(+0.40) Nf3!! <re-searching>\n"},
      {6, 0, 0, "", 0, 1, 40, 20000, "Nf3", "\t 9     40     200  20000 Nf3\n"},
      {4, 0, 0, "", 0, 1, 0, 0, "book move: e4", "\t 9      0     200      0  e4\n"},
      {1, 0, 0, "", 0, 1, 3, 0, "", ""},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.expected);
    KibitzLevel = c.level;
    ServerChannel = c.channel;
    snprintf(ServerChannelTitle, sizeof(ServerChannelTitle), "%s", c.title);
    IcsMode = c.ics;
    PostMode = c.post;
    StdoutCapture out;
    // The fixed arguments are White at the root, depth 9, 200 hundredths of a second and 4
    // tablebase hits. 20000 nodes in 2.00 seconds give the 10K in the expected texts.
    EmitServerSearchReport(c.type, 1, 9, 200, c.value, c.nodes, 4, c.text);
    EXPECT_EQ(out.Finish(), c.expected);
  }
  // Black to move at the root: the score is shown from White's side.
  KibitzLevel = 6;
  ServerChannel = 0;
  IcsMode = 0;
  PostMode = 1;
  StdoutCapture out;
  // For Black the score 40 is shown as -0.40 and the bracket mark turns from > to <. With level
  // and post mode both on, the two lines are printed one after the other.
  EmitServerSearchReport(6, 0, 9, 200, 40, 20000, 0, "Nf6!!");
  EXPECT_EQ(out.Finish(), "kibitz d9+ 10K/s 2.00 <(-0.40) Nf6!! <re-searching>\n\t 9    -40     200  20000 Nf6!!\n");
  // While this flag is set, the same call prints neither the kibitz line nor the post line.
  PuzzlingFlag = 1;
  StdoutCapture quiet;
  EmitServerSearchReport(6, 0, 9, 200, 40, 20000, 0, "Nf6!!");
  EXPECT_EQ(quiet.Finish(), "");
  PuzzlingFlag = 0;
  KibitzLevel = 0;
  PostMode = 0;
}

// A fixed search, printed in full: iteration header, new best lines, fail-high
// lines, iteration lines and the statistics (frozen clock: every time is 0).
TEST_F(SearchDriver, FixedSearchPrintsTheseExactLines) {
  // This is the mate in 2 from the mate test. Any change to move ordering, pruning, evaluation or
  // output format can alter the text below.
  const int side = Position("1k6/8/2K5/8/8/8/8/7R w - - 0 1");
  NoiseLevel = 0;
  tree_->nodes_searched = 1;  // lines print once the noise level is passed
  DisplayOptions = 2 | 4 | 8 | 16 | 64;
  LineLength = 60;
  StdoutCapture out;
  const int value = Search(side, 5);
  // 32768 - 2 * 2, a mate in 2.
  EXPECT_EQ(value, 32764);
  // The iterations end at 4 although the cap is 5. The total after data=0/ is computed from
  // kMaxSearchThreads and follows that constant, while the other figures are literal.
  EXPECT_EQ(out.Finish(),
            "              depth   time  score   variation (1)\n"
            "                1     0.00   8.17   1. Rh8+ Ka7\n"
            "                1->   0.00   8.17   1. Rh8+ Ka7\n"
            "                2     0.00   8.01   1. Rh8+ Ka7 2.\n"
            "                                    Rg8\n"
            "                2     0.00   8.37   1. Rh7 Ka8\n"
            "                2     0.00     +1   1. Ra1!!\n"
            "                2     0.00     +3   1. Ra1!!\n"
            "                2     0.00     +M   1. Ra1!!\n"
            "                2     0.00  Mat02   1. Ra1 Kc8 2. Ra8#\n"
            "                2->   0.00  Mat02   1. Ra1 Kc8 2. Ra8#\n"
            "                3     0.00  Mat02   1. Ra1 Kc8 2. Ra8#\n"
            "                3->   0.00  Mat02   1. Ra1 Kc8 2. Ra8#\n"
            "                4     0.00  Mat02   1. Ra1 Kc8 2. Ra8#\n"
            "                4->   0.00  Mat02   1. Ra1 Kc8 2. Ra8#\n"
            "              time=0.00  mat=5  n=1340  fh=98%  nps=1.0M\n"
            "              ext-> check=59 qcheck=159 reduce=691/71\n"
            "              predicted=0  evals=755  50move=0  EGTBprobes=0  hits=0\n"
            "              SMP->  splits=0  aborts=0  data=0/" +
                std::to_string(64 * kMaxSearchThreads) + "  elap=0.00\n");
}

}  // namespace

namespace {

// The step is taken once from the bound passed in and is not added up: two fail-low flags give 10
// - 200 = -190, not -290. The third flag opens the bound to 32769, just outside the score range.
// The last case shows that each function looks at the flags of its own side.
TEST_F(SearchDriver, WindowsWidenByHundredTwoHundredThenOpen) {
  struct Case {
    int status, alpha, beta, widened_alpha, widened_beta;
  } cases[] = {
      {0, 10, 90, 10, 90},
      {kRootFailLow1, 10, 90, -90, 90},
      {kRootFailLow1 | kRootFailLow2, 10, 90, -190, 90},
      {kRootFailLow1 | kRootFailLow2 | kRootFailLow3, 10, 90, -32769, 90},
      {kRootFailHigh1, 10, 90, 10, 190},
      {kRootFailHigh1 | kRootFailHigh2, 10, 90, 10, 290},
      {kRootFailHigh1 | kRootFailHigh2 | kRootFailHigh3 | kRootFailLow1, 10, 90, -90, 32769},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WidenAlphaAfterFailLow(c.status, c.alpha), c.widened_alpha) << c.status;
    EXPECT_EQ(WidenBetaAfterFailHigh(c.status, c.beta), c.widened_beta) << c.status;
  }
}

struct FixedSearch {
  const char* fen;
  int depth;
  uint64_t nodes;  // the same figures are expected from the 32-bit build
  int value;
};

// Block 0 after a search: the variation, the node count and the value.
struct SearchResult {
  int value;
  uint64_t nodes;
  std::vector<MoveCode> line;
  // Compares value, node count and the whole line, so one EXPECT_EQ covers a run.
  bool operator==(const SearchResult&) const = default;
};

// Each position is set up and searched twice. Different results would mean that something left by
// the first run reaches the second.
TEST_F(SearchDriver, FixedDepthSearchesRepeatNodeForNode) {
  const FixedSearch cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 7, 9305, 30},
      {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", 6, 15903, 5},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 9, 71882, 53},
  };
  for (const FixedSearch& c : cases) {
    SCOPED_TRACE(c.fen);
    SearchResult runs[2];
    for (SearchResult& r : runs) {
      const int side = Position(c.fen);
      r.value = Search(side, c.depth);
      r.nodes = tree_->nodes_searched;
      // The variation is stored from index 1, so the loop includes its length.
      for (int i = 1; i <= tree_->pv[0].length; i++) r.line.push_back(tree_->pv[0].moves[i]);
    }
    // Repeatability is checked apart from the fixed figures. A deliberate change to the search or
    // evaluation may move the figures in the table, but the two runs must still agree.
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0].nodes, c.nodes);
    EXPECT_EQ(runs[0].value, c.value);
    EXPECT_GE(runs[0].line.size(), 1u);
  }
}

// A search cut off in mid-tree has to unwind every move it has played. The budgets run from a
// single node to about twenty thousand, so the stop falls at very different points.
TEST_F(SearchDriver, SearchesStoppedAtAnyNodeCountLeaveBlockZeroAsItWas) {
  const int side = Position("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
  const BoardState position = tree_->position;
  const PlyState root_state = tree_->ply_state[0];
  const int rep_index[2] = {tree_->rep_index[0], tree_->rep_index[1]};
  uint64_t rep_list[2][kRepListSize];
  memcpy(rep_list, tree_->rep_list, sizeof(rep_list));
  for (int budget : {1, 37, 500, 1234, 5003, 20011}) {
    SCOPED_TRACE(budget);
    SearchNodeBudget = budget;
    Search(side, 0);
    EXPECT_TRUE(SamePosition(position, tree_->position));
    EXPECT_EQ(memcmp(&root_state, &tree_->ply_state[0], sizeof(PlyState)), 0);
    // Ply 1 must hold the root state too, as the search starts from there.
    EXPECT_EQ(memcmp(&root_state, &tree_->ply_state[1], sizeof(PlyState)), 0);
    EXPECT_EQ(tree_->rep_index[0], rep_index[0]);
    EXPECT_EQ(tree_->rep_index[1], rep_index[1]);
    // Entries from rep_index on are not part of the game's history, so leftovers there are not
    // compared.
    for (int s = 0; s < 2; s++)
      for (int i = 0; i < rep_index[s]; i++) EXPECT_EQ(tree_->rep_list[s][i], rep_list[s][i]);
    EXPECT_EQ(RootMoveRestriction, 0);
  }
  // The budget is a global and would cut short later searches if it stayed set.
  SearchNodeBudget = 0;
}

// No depth cap or node budget is given here, so it is the single root move that ends the search.
TEST_F(SearchDriver, ASingleLegalMoveIsNotSearchedBeyondIterationFour) {
  // The king has one flight square.
  const int side = Position("k7/8/1K6/8/8/8/8/7R b - - 0 1");
  const int value = Search(side, 0);
  // An ASSERT, because entry 0 of the root move table is read below.
  ASSERT_EQ(RootMoveCount, 1);
  EXPECT_EQ(CurrentIteration, 5);
  EXPECT_EQ(tree_->pv[0].moves[1], RootMoveTable[0].move);
  EXPECT_EQ(value, CompletedIterationValue);
}

TEST_F(SearchDriver, ASavedLineOfDepthSixtyRunsNoIteration) {
  const int side = Position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  // A marker value: getting 77 back shows that no iteration has replaced the stored result.
  CompletedIterationValue = 77;
  SavedPrincipalVariation.depth = 60;
  EXPECT_EQ(RunIterativeDeepening(side, kTimeNormal, 0), 77);
  // The next iteration would be the saved depth plus one, 60 + 1.
  EXPECT_EQ(CurrentIteration, 61);
  SavedPrincipalVariation.depth = 0;
}

// The dispatcher takes its input from CommandLineBuffer, so the text has to be there before the
// call.
CommandResult RunSearchCommand(const char* line) {
  snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "%s", line);
  return DispatchCommandLine(block0);
}

// The restriction is followed through its life: not set by a bad command or during a search, set
// by a legal move, and cleared by the search that uses it.
TEST_F(SearchDriver, SearchCommandRestrictsTheNextSearchToOneMove) {
  const int side = Position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  GameWtm = side;
  {
    StdoutCapture out;
    // Both bad commands still count as handled. The errors show in the printed text and in the
    // restriction staying 0.
    EXPECT_EQ(RunSearchCommand("search"), kHandled);
    EXPECT_EQ(RunSearchCommand("search Ke5"), kHandled);
    EXPECT_EQ(out.Finish(), "usage:  search <move>\nillegal move.\n");
    EXPECT_EQ(RootMoveRestriction, 0);
  }
  ThinkingFlag = 1;
  EXPECT_EQ(RunSearchCommand("search a3"), kRefusedBusy);
  ThinkingFlag = 0;
  EXPECT_EQ(RootMoveRestriction, 0);

  EXPECT_EQ(RunSearchCommand("search a3"), kHandled);
  ASSERT_NE(RootMoveRestriction, 0);
  // Copied now, because the search resets the global before the comparison.
  const MoveCode a3 = RootMoveRestriction;
  Search(side, 4);
  EXPECT_EQ(tree_->pv[0].moves[1], a3);
  EXPECT_EQ(RootMoveRestriction, 0);  // one search only

  // A move of the side not to move matches no root move: nothing is
  // searched and the pass gives the draw score.
  EXPECT_EQ(RunSearchCommand("search e5"), kHandled);
  // White is to move, yet Black's e5 is accepted by the command, which is what leads to the search
  // with no matching root move.
  EXPECT_NE(RootMoveRestriction, 0);
  EXPECT_EQ(Search(side, 3), DrawScoreBySide[side]);
  EXPECT_EQ(tree_->pv[0].length, 0);
  EXPECT_EQ(RootMoveRestriction, 0);
}

}  // namespace

namespace {

// Writes an exact entry with move into slot 0 of the position's bucket.
void PutTableMove(SearchBlock* tree, int side, MoveCode move) {
  // The key depends on the side to move: the position's hash as it is for White, its complement
  // for Black. Its low bits, cut by the mask, choose the bucket.
  const uint64_t key = side ? tree->position.hash_key : ~tree->position.hash_key;
  TranspositionSlot& slot = TranspositionTable[static_cast<uint32_t>(key) & TranspositionIndexMask].slots[0];
  slot.key = key;
  slot.word = PackSlotWord(0, EXACT, move, 5, 0);
}

TEST_F(SearchDriver, AVariationEndingAtATableHitContinuesFromTheTable) {
  const int side = Position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const VariationPath cycle = LineFromText(tree_, side, {"Nf3", "Nf6", "Ng1", "Ng8"});
  // The table knows the whole knight dance; back at the start it offers Nf3
  // again, which is already in the line and ends it.
  int s = side;
  // After each move the entry holds the next move of the cycle for the side now to move, so s is
  // flipped first. After ply 1 that is moves[2], and after ply 4 the index wraps, 4 % 4 + 1 = 1,
  // back to Nf3.
  for (int ply = 1; ply <= 4; ply++) {
    PlayMove(tree_, ply, cycle.moves[ply], s);
    s = 1 - s;
    PutTableMove(tree_, s, cycle.moves[ply % 4 + 1]);
  }
  for (int ply = 4; ply >= 1; ply--) {
    s = 1 - s;
    TakeBackMove(tree_, ply, cycle.moves[ply], s);
  }
  const BoardState before = tree_->position;
  VariationPath pv = cycle;
  // Just the first move is kept, with the table-hit mark. The other three have to come from the
  // table.
  pv.length = 1;
  pv.source = 1;
  NoiseLevel = 1000000;  // text only
  // PutTableMove does not write this age, so finding 3 in an entry afterwards shows that
  // PrintVariationLine refreshed it.
  HashGeneration = 3;
  PrintVariationLine(tree_, 5, side, 0, 0, &pv);
  EXPECT_STREQ(KibitzText, " Nf3 Nf6 Ng1 Ng8 <HT>");
  // The length grows from 1 to 4 in the caller's variation. Without the stop at a repeated move,
  // the cycle in the table would go on for ever.
  EXPECT_EQ(pv.length, 4);
  EXPECT_EQ(pv.moves[4], cycle.moves[4]);
  EXPECT_TRUE(SamePosition(before, tree_->position));
  // The entries used were touched with the running search's age.
  PlayMove(tree_, 1, cycle.moves[1], side);
  // After Nf3 Black is to move, so the complemented hash finds the entry, as in PutTableMove.
  const uint64_t key = ~tree_->position.hash_key;
  EXPECT_EQ(SlotAge(TranspositionTable[static_cast<uint32_t>(key) & TranspositionIndexMask].slots[0].word), 3);
  TakeBackMove(tree_, 1, cycle.moves[1], side);
}

}  // namespace
