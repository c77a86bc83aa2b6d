// ChooseBookMove called as the search driver calls it, on block 0 in a quiet
// search environment: what it leaves for the driver and for learning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/book.h"
#include "book_test_support.h"
#include "control/control_test_support.h"
#include "control/engine_process.h"
#include "control/game_state.h"
#include "control/output.h"
#include "search/quiet_search_fixture.h"
#include "search/search_globals.h"

namespace {

const std::string kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
constexpr int W = kBookWhiteWon;

class ChooseBook : public QuietSearchTest {
 protected:
  void SetUp() override {
    QuietSearchTest::SetUp();
    saved_book_ = BookFileHandle;
    saved_start_ = StartBookHandle;
    BookFileHandle = StartBookHandle = nullptr;
    BookRandom = 1;
    BookWidth = 5;
    TournamentMode = 0;
    MovesOutOfBook = 0;
    side_ = Position(kStartFen);
    dir_ = MakeTempDirectory();
  }
  void TearDown() override {
    for (FILE* f : {BookFileHandle, StartBookHandle})
      if (f) fclose(f);
    BookFileHandle = saved_book_;
    StartBookHandle = saved_start_;
    BookRandom = 1;
    BookWidth = 5;
    TournamentMode = 0;
    MovesOutOfBook = 0;
    BookWeightLearn = 1.0f;
    QuietSearchTest::TearDown();
  }
  // Writes and opens book.bin (and books.bin when start is not empty).
  std::map<int, uint32_t> Open(const std::vector<BookEntry>& book, const std::vector<BookEntry>& start = {}) {
    const auto offsets = WriteTestBook(dir_ + "/book.bin", book);
    BookFileHandle = fopen((dir_ + "/book.bin").c_str(), "rb");
    if (!start.empty()) {
      WriteTestBook(dir_ + "/books.bin", start);
      StartBookHandle = fopen((dir_ + "/books.bin").c_str(), "rb");
    }
    return offsets;
  }
  std::string Move(int i) {
    return tree_->pv[1].length > i - 1 ? MoveToShortAlgebraic(tree_, tree_->pv[1].moves[i], 1, side_) : "";
  }
  FILE* saved_book_ = nullptr;
  FILE* saved_start_ = nullptr;
  int side_ = 1;
  std::string dir_;
};

TEST_F(ChooseBook, RandomChoiceLeavesTheMoveTheReplyAndTheLearningData) {
  const auto offsets = Open({{kStartFen, "e4", 100, W}, {kAfterE4, "e5", 80, W}, {kAfterE4, "c5", 90, 0}});
  LastBookKey = 1;
  ASSERT_EQ(ChooseBookMove(tree_, side_, 0), 1);
  EXPECT_EQ(Move(1), "e4");
  ASSERT_EQ(tree_->pv[1].length, 2);
  EXPECT_EQ(tree_->pv[1].depth, 0);
  EXPECT_EQ(LastBookKey, BookEntryKey(kStartFen, "e4"));
  EXPECT_EQ(LastBookClusterOffset, static_cast<int32_t>(offsets.at(BookIndexOf(PositionKey(kStartFen)))));
  EXPECT_EQ(BookCandidateCount, 1);
  SearchBlock* t = KeyBlock();
  SetupFen(t, kAfterE4);
  EXPECT_STREQ(MoveToShortAlgebraic(t, tree_->pv[1].moves[2], 0, 0), "c5") << "the most played reply";
}

TEST_F(ChooseBook, NoMoveCases) {
  const struct {
    const char* what;
    int moves_out_of_book, width;
    bool repeat;  // the position after e4 stood in the game before
  } cases[] = {{"seven moves out of book", 7, 5, false},
               {"width 0 and no marks", 0, 0, false},
               {"e4 would repeat a position", 0, 5, true}};
  for (const auto& c : cases) {
    Position(kStartFen);
    Open({{kStartFen, "e4", 100, W}, {kStartFen, "d4", 90, W}});
    MovesOutOfBook = c.moves_out_of_book;
    BookWidth = c.width;
    if (c.repeat) {
      tree_->rep_list[0][0] = PositionKey(kAfterE4);
      tree_->rep_index[0] = 1;
    }
    EXPECT_EQ(ChooseBookMove(tree_, side_, 0), 0) << c.what;
    tree_->rep_index[0] = 0;
    fclose(BookFileHandle);
    BookFileHandle = nullptr;
  }
}

// A move decided by a "!" mark or by the book's own search is the one the
// learning data describe.
TEST_F(ChooseBook, MarkedAndSearchedMovesSetTheLastBookKey) {
  Open({{kStartFen, "e4", 100, W}, {kStartFen, "Nf3", 30, W | kBookMarkGood}});
  BookRandom = 0;
  LastBookKey = 1;
  ASSERT_EQ(ChooseBookMove(tree_, side_, 0), 1);
  EXPECT_EQ(Move(1), "Nf3");
  EXPECT_EQ(LastBookKey, BookEntryKey(kStartFen, "Nf3"));
  fclose(BookFileHandle);

  Position(kStartFen);
  Open({{kStartFen, "e4", 100, W}, {kStartFen, "d4", 90, W}});
  IterationDepthCap = 3;
  LastBookKey = 1;
  ASSERT_EQ(ChooseBookMove(tree_, side_, 0), 1);
  const std::string played = Move(1);
  EXPECT_TRUE(played == "e4" || played == "d4") << played;
  EXPECT_EQ(LastBookKey, BookEntryKey(kStartFen, played));
  EXPECT_EQ(BookMoveSearchFlag, 0);
  EXPECT_EQ(AbandonSearchFlag, 0);
}

// Tournament mode searches among rarely played book moves and predicts no
// reply; while puzzling it looks for the opponent's move outside the book.
TEST_F(ChooseBook, TournamentMode) {
  const struct {
    const char* what;
    uint32_t played;
    int puzzling;
    std::vector<std::string> allowed;
    int length;
  } cases[] = {
      {"popular: the random choice, no reply", 100, 0, {"e4", "d4"}, 1},
      {"rare: a search among the book moves", 5, 0, {"e4", "d4"}, 0},
      {"puzzling: the best move outside the book", 100, 1, {}, 0},
  };
  for (const auto& c : cases) {
    Position(kStartFen);
    Open({{kStartFen, "e4", c.played, W}, {kStartFen, "d4", c.played, W}, {kAfterE4, "e5", 80, W}});
    TournamentMode = 1;
    PuzzlingFlag = c.puzzling;
    IterationDepthCap = 2;
    ASSERT_EQ(ChooseBookMove(tree_, side_, 0), 1) << c.what;
    PuzzlingFlag = 0;
    const std::string m = Move(1);
    if (c.allowed.empty())
      EXPECT_TRUE(m != "e4" && m != "d4" && !m.empty()) << c.what << ": " << m;
    else
      EXPECT_TRUE(m == c.allowed[0] || m == c.allowed[1]) << c.what << ": " << m;
    if (c.length) {
      EXPECT_EQ(tree_->pv[1].length, c.length) << c.what;
    }
    EXPECT_EQ(BookMoveSearchFlag, 0);
    fclose(BookFileHandle);
    BookFileHandle = nullptr;
  }
}

// A start-book move absent from book.bin: a candidate with played 0, and no
// book.bin cluster to learn into.
TEST_F(ChooseBook, StartBookAloneLeavesNoClusterOffset) {
  Open({{kAfterE4, "e5", 80, W}}, {{kStartFen, "Nf3", 40, 0}, {kStartFen, "c4", 60, 0}});
  LastBookClusterOffset = 12345;
  ASSERT_EQ(ChooseBookMove(tree_, side_, 0), 1);
  EXPECT_TRUE(Move(1) == "Nf3" || Move(1) == "c4") << Move(1);
  EXPECT_EQ(LastBookClusterOffset, 0);
  EXPECT_EQ(BookCandidateCount, 2);
}

// Huge sort values (a large learn weight) square beyond 32 bits: the weights
// are summed in 64 bits and the draw stays within the moves.
TEST_F(ChooseBook, HugeWeightsStillPickABookMove) {
  Open({{kStartFen, "e4", 100, W, 0.5f}, {kStartFen, "d4", 100, W, 0.0f}, {kStartFen, "c4", 100, W, 0.25f}});
  BookWeightLearn = 100000.0f;
  for (int i = 0; i < 20; i++) {
    Position(kStartFen);
    ASSERT_EQ(ChooseBookMove(tree_, side_, 0), 1);
    const std::string m = Move(1);
    EXPECT_TRUE(m == "e4" || m == "d4" || m == "c4") << m;
  }
}

// Saturated counts over many root moves sum beyond 32 bits: the shares stay
// right (each move 1/n of the games).
TEST_F(ChooseBook, SaturatedCountsOverManyMovesKeepTheirShares) {
  const std::string fen = "7k/1Q6/4Q3/Q5Q1/8/3Q2Q1/2Q5/K4Q2 w - - 0 1";
  SearchBlock* keys = KeyBlock();
  SetupFen(keys, fen);
  MoveCode moves[256];
  const int n = GenerateLegalMoves(keys, 0, 1, moves);
  ASSERT_GT(n, 128) << "enough moves to pass 2^31 games";
  std::vector<BookEntry> entries;
  for (int i = 0; i < n; i++) {
    SetupFen(keys, fen);
    entries.push_back({fen, MoveToShortAlgebraic(keys, moves[i], 0, 1), kBookCountLimit, W});
  }
  side_ = Position(fen.c_str());
  Open(entries);
  DisplayOptions = kShowGeneral;
  StdoutCapture out;
  ASSERT_EQ(ChooseBookMove(tree_, side_, 0), 1);
  const std::string text = out.Finish();
  EXPECT_EQ(BookCandidateCount, n);
  EXPECT_NE(text.find("               book   0.0s      0%    "), std::string::npos) << text;
}

}  // namespace
