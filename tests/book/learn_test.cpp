// Book and result learning: the learn amount, its shares over the game's book
// positions, where a pass must stop, `learn clear`, and a whole game through
// the engine program that learns into its book.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "book/book.h"
#include "book_test_support.h"
#include "control/engine_process.h"
#include "control/game_state.h"

namespace {

TEST(LearnAdjustment, FactorTablesClampsAndTruncation) {
  const struct {
    int value, depth, diff, negative, expected;
  } cases[] = {
      {300, 10, 0, 0, 75},      {-300, 10, 0, 1, -300},     {300, 10, 1000, 0, 0}, {-300, 10, -1000, 1, -18},
      {1000, 10, 0, 0, 150},    {300, 40, 0, 0, 142},       {300, -3, 0, 0, 0},    {300, 10, 199, 0, 75},
      {300, 10, -5000, 0, 750}, {-300, 10, 5000, 1, -1050},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ComputeLearnAdjustment(c.value, c.depth, c.diff, c.negative), c.expected)
        << c.value << " " << c.depth << " " << c.diff;
}

const std::string kPositions[3] = {
    kStartFen,
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
};
const char* const kMoves[3] = {"e4", "e5", "Nf3"};

// A book of three book positions of a game (and one move more per position
// that the game did not play), open as book.bin.
class LearnInBook : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = MakeTempDirectory() + "/book.bin";
    saved_ = {BookFileHandle, LearningFlags, MovesOutOfBook, EngineColor, EngineRating, OpponentRating};
    EngineRating = OpponentRating = 2500;
    LearningFlags = 7;
    EngineColor = 1;
  }
  void TearDown() override {
    if (BookFileHandle) fclose(BookFileHandle);
    BookFileHandle = saved_.book;
    LearningFlags = saved_.flags;
    MovesOutOfBook = saved_.out;
    EngineColor = saved_.color;
    EngineRating = saved_.engine;
    OpponentRating = saved_.opponent;
    ResetBookLearnPositions();
  }
  // Writes the book with stored learn values and opens it; the game's book
  // positions get the candidate counts given.
  void Open(const std::vector<float>& learn, const std::vector<int>& candidates, const char* mode = "rb+") {
    std::vector<BookEntry> entries;
    for (int j = 0; j < 3; j++) {
      entries.push_back({kPositions[j], kMoves[j], 10, kBookWhiteWon, learn[j]});
      entries.push_back({kPositions[j], j == 1 ? "c5" : "d4", 5, kBookWhiteWon, 0.25f});
    }
    const std::map<int, uint32_t> offsets = WriteTestBook(path_, entries);
    BookFileHandle = fopen(path_.c_str(), mode);
    ASSERT_NE(BookFileHandle, nullptr);
    ResetBookLearnPositions();
    for (int j = 0; j < static_cast<int>(candidates.size()); j++) {
      LastBookKey = Key(j);
      LastBookClusterOffset = static_cast<int32_t>(offsets.at(BookIndexOf(Key(j))));
      BookCandidateCount = candidates[j];
      AppendBookLearnPosition();
    }
  }
  uint64_t Key(int j) const { return BookEntryKey(kPositions[j], kMoves[j]); }
  float Learned(int j) {
    fflush(BookFileHandle);
    return ReadTestBookRecord(path_, Key(j)).learn;
  }
  // The other move of position j, which the game did not play.
  float Untouched(int j) {
    fflush(BookFileHandle);
    return ReadTestBookRecord(path_, BookEntryKey(kPositions[j], j == 1 ? "c5" : "d4")).learn;
  }
  std::string path_;
  struct {
    FILE* book;
    int flags, out, color, engine, opponent;
  } saved_{};
};

TEST_F(LearnInBook, ResultSharesGrowTowardTheGamesEnd) {
  Open({0.0f, 0.00005f, 0.2f}, {3, 1, 2});
  MovesOutOfBook = 2;
  LearnBook(100, 0, 1, 2);
  EXPECT_FLOAT_EQ(Learned(0), 0.5f);
  EXPECT_FLOAT_EQ(Learned(1), 0.5f) << "a value below 0.0001 is replaced";
  EXPECT_FLOAT_EQ(Learned(2), 0.6f) << "(0.2 + 1.0) / 2";
  for (int j = 0; j < 3; j++) EXPECT_EQ(Untouched(j), 0.25f);
  EXPECT_EQ(LearningFlags, 5) << "result learning runs once per game";
}

// Cases where learning must change fewer records, or none.
TEST_F(LearnInBook, PassesThatStopOrNeverStart) {
  const struct {
    const char* what;
    std::vector<int> candidates;
    int out_of_book, flags, break_at;  // break_at: position given offset 0 (-1 none)
    bool missing_key;                  // position 1 names a key not in its cluster
    const char* mode;
    float expected[3];
  } cases[] = {
      {"no position offered a choice", {1, 1, 1}, 2, 7, -1, false, "rb+", {0, 0, 0}},
      {"one move out of book", {2, 2, 2}, 1, 7, -1, false, "rb+", {0, 0, 0}},
      {"result learning off", {2, 2, 2}, 2, 1, -1, false, "rb+", {0, 0, 0}},
      {"never left the book", {2, 2, 2}, 0, 7, -1, false, "rb+", {0, 0, 0}},
      {"read-only book", {2, 2, 2}, 2, 7, -1, false, "rb", {0, 0, 0}},
      {"no cluster at the second", {2, 2, 2}, 2, 7, 1, false, "rb+", {1.0f, 0, 0}},
      {"key missing at the second", {2, 2, 2}, 2, 7, -1, true, "rb+", {1.0f, 0, 0}},
  };
  for (const auto& c : cases) {
    Open({0, 0, 0}, c.candidates, c.mode);
    if (c.break_at >= 0) BookLearnPositions[c.break_at].clusterOffset = 0;
    if (c.missing_key) BookLearnPositions[1].key ^= 1;
    MovesOutOfBook = c.out_of_book;
    LearningFlags = c.flags;
    LearnBook(300, 0, 1, 2);
    for (int j = 0; j < 3; j++) {
      EXPECT_FLOAT_EQ(Learned(j), c.expected[j]) << c.what << " position " << j;
      EXPECT_TRUE(std::isfinite(Learned(j))) << c.what;
    }
    int32_t offset;
    EXPECT_EQ(ReadBookClusterOf(BookFileHandle, PositionKey(kStartFen), BookClusterBuffer, kBookClusterRoom, &offset),
              2)
        << c.what << ": the book stays readable";
    fclose(BookFileHandle);
    BookFileHandle = nullptr;
  }
}

// Book learning judges the line by the first searches out of book: the best
// value when it comes at or after the worst, else the worst.
TEST_F(LearnInBook, SearchHistoryPicksTheJudgingValue) {
  const struct {
    std::vector<int> values;
    int engine_color;
    float expected;  // learn of the last book position
  } cases[] = {
      {{10, 20, 30}, 1, 0.07f},       // 30 at depth 10: (int)(30 x 0.25)
      {{50, -20, 10}, 1, -0.2f},      // -20: (int)(-20 x 1.0)
      {{10, 50, -20, 40}, 1, -0.2f},  // -20
      {{0, 50, -20, 60}, 1, 0.15f},   // 60: (int)(60 x 0.25)
      {{0, 50, -20, 60}, 0, -0.15f},  // the engine played Black
  };
  for (const auto& c : cases) {
    Open({0, 0, 0}, {1, 1, 2});
    EngineColor = c.engine_color;
    const int n = static_cast<int>(c.values.size());
    for (int i = 0; i < n; i++) {
      LearnSearchValues[i] = c.values[i];
      LearnSearchDepths[i] = 10;
    }
    MovesOutOfBook = n;
    LearnBook(0, 0, 0, 1);
    EXPECT_FLOAT_EQ(Learned(2), c.expected) << c.values[0] << " " << c.values[1];
    EXPECT_FLOAT_EQ(Learned(0), 0.0f) << "shares follow the positions that offered a choice";
    EXPECT_EQ(LearningFlags, 6);
    LearningFlags = 7;
    fclose(BookFileHandle);
    BookFileHandle = nullptr;
  }
}

// Kind 0 records the first ten searches and judges at the eleventh move.
TEST_F(LearnInBook, EleventhMoveOutOfBookJudgesTheFirstTen) {
  Open({0, 0, 0}, {2, 2, 2});
  for (int n = 1; n <= 10; n++) {
    MovesOutOfBook = n;
    LearnBook(10 * n, 10, 0, 0);
  }
  EXPECT_FLOAT_EQ(Learned(2), 0.0f) << "nothing is learned before the eleventh move";
  MovesOutOfBook = 11;
  LearnBook(-500, 12, 0, 0);
  // 100 at depth max(12, 10): (int)(100 x 0.025 x 12) = 30; shares 1/3, 2/3, 3/3.
  EXPECT_FLOAT_EQ(Learned(2), 0.3f);
  EXPECT_FLOAT_EQ(Learned(0), 0.1f);
  EXPECT_EQ(LearningFlags, 6);
}

TEST_F(LearnInBook, LearnClearZeroesEveryLearnValue) {
  Open({0.5f, -0.75f, 0.2f}, {});
  char learn[] = "learn", clear[] = "cl";
  char* const saved[2] = {CommandWords[0], CommandWords[1]};
  CommandWords[0] = learn;
  CommandWords[1] = clear;
  CommandWordCount = 2;
  LearnCommand(nullptr);
  CommandWords[0] = saved[0];
  CommandWords[1] = saved[1];
  for (int j = 0; j < 3; j++) {
    EXPECT_EQ(Learned(j), 0.0f);
    EXPECT_EQ(Untouched(j), 0.0f);
    EXPECT_EQ(ReadTestBookRecord(path_, Key(j)).status, (static_cast<uint32_t>(kBookWhiteWon) << 24) | 10);
  }
}

// A stream over a file that counts the bytes written through it.
struct CountedFile {
  FILE* file;
  size_t written = 0;
};

FILE* OpenCounted(CountedFile* counted) {
  cookie_io_functions_t io{};
  io.read = [](void* c, char* buffer, size_t size) -> ssize_t {
    return static_cast<ssize_t>(fread(buffer, 1, size, static_cast<CountedFile*>(c)->file));
  };
  io.write = [](void* c, const char* buffer, size_t size) -> ssize_t {
    CountedFile* const stream = static_cast<CountedFile*>(c);
    const size_t n = fwrite(buffer, 1, size, stream->file);
    stream->written += n;
    return static_cast<ssize_t>(n);
  };
  io.seek = [](void* c, off64_t* offset, int whence) -> int {
    FILE* const file = static_cast<CountedFile*>(c)->file;
    if (fseeko(file, *offset, whence) != 0) return -1;
    *offset = ftello(file);
    return 0;
  };
  io.close = [](void* c) -> int { return fclose(static_cast<CountedFile*>(c)->file); };
  return fopencookie(counted, "r+", io);
}

// Index entries may share a cluster: learn clear rewrites every cluster once,
// however many entries name it (all 32768 entries name the first one here).
TEST(LearnClear, SharedClustersAreRewrittenOnce) {
  constexpr int kBig = 3000, kSmall = 2;
  std::vector<BookRecord> big(kBig), small(kSmall);
  for (int i = 0; i < kBig; i++) big[i] = {static_cast<uint64_t>(i + 1), 5, 0.5f};
  for (int i = 0; i < kSmall; i++) small[i] = {static_cast<uint64_t>(i + 1), 7, -0.25f};
  const uint32_t big_at = static_cast<uint32_t>(kBookIndexBytes);
  const uint32_t small_at = big_at + 4 + kBookRecordBytes * kBig;
  const std::string path = MakeTempDirectory() + "/book.bin";
  FILE* f = fopen(path.c_str(), "wb");
  unsigned char word[4];
  for (int i = 0; i < kBookIndexEntries; i++) {
    EncodeLe32(i % 1000 == 999 ? small_at : big_at, word);
    fwrite(word, 1, 4, f);
  }
  EncodeLe32(kBig, word);
  fwrite(word, 1, 4, f);
  WriteBookRecords(f, kBig, big.data());
  EncodeLe32(kSmall, word);
  fwrite(word, 1, 4, f);
  WriteBookRecords(f, kSmall, small.data());
  EncodeLe32(kBookVersionWord, word);
  fwrite(word, 1, 4, f);
  fclose(f);

  CountedFile counted{fopen(path.c_str(), "rb+")};
  ASSERT_NE(counted.file, nullptr);
  FILE* const saved = BookFileHandle;
  BookFileHandle = OpenCounted(&counted);
  ASSERT_NE(BookFileHandle, nullptr);
  char learn[] = "learn", clear[] = "clear";
  char* const words[2] = {CommandWords[0], CommandWords[1]};
  CommandWords[0] = learn;
  CommandWords[1] = clear;
  CommandWordCount = 2;
  LearnCommand(nullptr);
  CommandWords[0] = words[0];
  CommandWords[1] = words[1];
  fclose(BookFileHandle);
  BookFileHandle = saved;
  EXPECT_EQ(counted.written, static_cast<size_t>(kBookRecordBytes) * (kBig + kSmall));

  f = fopen(path.c_str(), "rb");
  BookRecord records[kBig];
  EXPECT_EQ(ReadBookClusterAt(f, static_cast<int32_t>(big_at), records, kBig), kBig);
  for (int i = 0; i < kBig; i++) EXPECT_TRUE(records[i].learn == 0.0f && records[i].status == 5) << i;
  EXPECT_EQ(ReadBookClusterAt(f, static_cast<int32_t>(small_at), records, kBig), kSmall);
  for (int i = 0; i < kSmall; i++) EXPECT_TRUE(records[i].learn == 0.0f && records[i].status == 7) << i;
  fclose(f);
}

// A game through the program: White from the book, two searched moves, then
// the result. Only the book move's record learns (result learning alone, so
// that the amount is the result's).
TEST(LearnGame, ResultLearningWritesOnlyTheBookMovePlayed) {
  const std::string dir = MakeTempDirectory();
  const std::string book = dir + "/book.bin";
  // d4 is played too rarely to be chosen but makes the start a real choice.
  WriteTestBook(book, {{kStartFen, "e4", 100, kBookWhiteWon}, {kStartFen, "d4", 1, kBookWhiteWon}});
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, dir);
  auto play = [&](const std::string& lines, const std::string& prompt) {
    engine.Mark();
    engine.Send(lines);
    EXPECT_TRUE(engine.WaitForText(prompt, 120)) << engine.Output();
  };
  play("ponder off\nlearn 2\nsd 2\ngo\n", "Black(1): ");
  play("e5\n", "Black(2): ");
  play("h6\n", "Black(3): ");
  play("result 1-0\necho x\n", "LearnBook() executed\n");
  engine.Send("quit\n");
  ASSERT_EQ(engine.WaitExit(60), 0) << engine.Output();
  EXPECT_NE(engine.Output().find("White(1): e4"), std::string::npos) << engine.Output();
  EXPECT_FLOAT_EQ(ReadTestBookRecord(book, BookEntryKey(kStartFen, "e4")).learn, 3.0f);
  EXPECT_EQ(ReadTestBookRecord(book, BookEntryKey(kStartFen, "d4")).learn, 0.0f);

  EngineProcess again({}, {"VORLAN_LOG_PATH=" + dir}, dir);
  again.Send("learn clear\nquit\n");
  ASSERT_EQ(again.WaitExit(60), 0) << again.Output();
  EXPECT_EQ(ReadTestBookRecord(book, BookEntryKey(kStartFen, "e4")).learn, 0.0f);
  EXPECT_EQ(ReadTestBookRecord(book, BookEntryKey(kStartFen, "e4")).status, (kBookWhiteWon << 24u) | 100u);
}

}  // namespace
