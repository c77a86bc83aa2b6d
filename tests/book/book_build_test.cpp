// The book builder driven through the engine's input: books built from small
// PGN files equal, byte for byte, books derived here from the games by hand;
// the filters and their counts; empty input leaves the old book as it was; a
// fresh engine plays from a built book; the sorted runs merge in key order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "book/book_build.h"
#include "book_test_support.h"
#include "control/engine_process.h"
#include "test_support.h"

namespace {

constexpr int kWW = kBookWhiteWon, kBW = kBookBlackWon, kDr = kBookDrawn;
const std::string kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
const std::string kAfterE4E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2";
const std::string kAfterE4C5 = "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2";
const std::string kAfterD4 = "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1";

// Files the build must never leave behind: run files and unfinished books.
std::string LeftoverFiles(const std::string& dir) {
  std::string found;
  for (const std::string& name : DirectoryEntries(dir))
    if (name.rfind("sort.", 0) == 0 || name.find(".bin.") != std::string::npos) found += name + " ";
  return found;
}

// Runs the engine in dir on lines, then quits; its whole output.
std::string RunEngine(const std::string& dir, const std::string& lines) {
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, dir);
  engine.Send(lines + "quit\n");
  EXPECT_EQ(engine.WaitExit(120), 0) << engine.Output();
  return engine.Output();
}

std::string Game(const std::string& result, const std::string& moves, const std::string& extra_tags = "") {
  return "[Event \"t\"]\n[Site \"s\"]\n[Result \"" + result + "\"]\n" + extra_tags + "\n" + moves + "\n\n";
}

struct BuildCase {
  const char* what;
  std::string pgn;
  std::string command;  // run in the directory holding games.pgn
  std::string book;     // file the command builds
  std::vector<BookEntry> expected;
  std::vector<std::string> lines;  // printed by the build
};

TEST(BookBuild, BooksEqualBooksDerivedFromTheGames) {
  const std::string black_to_move = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
  // 300 plies of knight moves through four positions, with no capture or pawn move.
  std::string shuffle;
  for (int i = 0; i < 75; i++)
    shuffle += std::to_string(2 * i + 1) + ". Nf3 Nf6 " + std::to_string(2 * i + 2) + ". Ng1 Ng8\n";
  const std::string after_nf3 = "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1 1";
  const std::string after_nf6 = "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 2 2";
  const std::string after_ng1 = "rnbqkb1r/pppppppp/5n2/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 3 2";
  const std::vector<BuildCase> cases = {
      {"one game, maxply 2",
       Game("1-0", "1. e4 e5 2. Nf3 Nc6 1-0"),
       "book create games.pgn 2",
       "book.bin",
       {{kStartFen, "e4", 1, kWW}, {kAfterE4, "e5", 1, kWW}},
       {"parsed 2 moves (1 games).\n", "discarded 2 moves (maxply=2).\n", "book contains 2 unique positions.\n",
        "deepest book line was 2 plies.\n"}},
      {"start book: marks and play percentages, one clamped to 100",
       Game("0-1", "1. e4! {play 30} e5??\n2. Nf3 {play 250} *"),
       "books create games.pgn 20",
       "books.bin",
       {{kStartFen, "e4", 30, kBookMarkGood | kBW},
        {kAfterE4, "e5", 0, kBookMarkBlunder | kBW},
        {kAfterE4E5, "Nf3", 100, kBW}},
       {"parsed 3 moves (1 games).\n"}},
      {"a move in won, lost, drawn and unfinished games",
       Game("1-0", "1. e4 1-0") + Game("0-1", "1. e4 0-1") + Game("1/2-1/2", "1. e4 1/2-1/2") + Game("*", "1. d4 *"),
       "book create games.pgn 1",
       "book.bin",
       {{kStartFen, "e4", 3, kWW | kBW | kDr}, {kStartFen, "d4", 1, kWW | kBW}},
       {"parsed 4 moves (4 games).\n", "longest cluster of moves was 2.\n"}},
      {"a FEN game with Black to move, then a game from the start",
       Game("1-0", "1... c5 2. Nf3 1-0", "[FEN \"" + black_to_move + "\"]\n[SetUp \"1\"]\n") +
           Game("0-1", "1. d4 d5 0-1"),
       "book create games.pgn 2",
       "book.bin",
       {{kAfterE4, "c5", 1, kWW}, {kAfterE4C5, "Nf3", 1, kWW}, {kStartFen, "d4", 1, kBW}, {kAfterD4, "d5", 1, kBW}},
       {"parsed 4 moves (2 games).\n"}},
      {"an illegal move skips its game; exit ends the input",
       Game("1-0", "1. e4 Qh5 2. d4 d5 1-0") + Game("0-1", "1. d4 d5 0-1\nexit") + Game("1-0", "1. c4 1-0"),
       "book create games.pgn 10",
       "book.bin",
       {{kStartFen, "e4", 1, kWW}, {kStartFen, "d4", 1, kBW}, {kAfterD4, "d5", 1, kBW}},
       {"ERROR!  move 1: Qh5 is illegal (line 5)\n", "parsed 3 moves (2 games).\n",
        "found 1 errors during parsing.\n"}},
      {"end inside a game skipped for an illegal move ends the input",
       Game("1-0", "1. e4 Qh5\n2. d4 end") + Game("1-0", "1. c4 1-0"),
       "book create games.pgn 10",
       "book.bin",
       {{kStartFen, "e4", 1, kWW}},
       {"parsed 1 moves (1 games).\n", "found 1 errors during parsing.\n"}},
      {"castling with zeros and a check or mate sign",
       Game("1-0", "1. 0-0+ Ke7 2. Re1+ 1-0", "[FEN \"5k2/8/8/8/8/8/8/4K2R w K - 0 1\"]\n") +
           Game("1-0", "1. 0-0-0+ Ke7 1-0", "[FEN \"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1\"]\n") +
           Game("1-0", "1. 0-0# 1-0", "[FEN \"8/8/8/8/2N5/1B6/8/k3K2R w K - 0 1\"]\n") +
           Game("1-0", "1. 0-0-0# 1-0", "[FEN \"8/8/8/8/5N2/6B1/8/R3K2k w Q - 0 1\"]\n"),
       "book create games.pgn 10",
       "book.bin",
       {{"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "O-O", 1, kWW},
        {"5k2/8/8/8/8/8/8/5RK1 b - - 1 1", "Ke7", 1, kWW},
        {"8/4k3/8/8/8/8/8/5RK1 w - - 2 2", "Re1", 1, kWW},
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "O-O-O", 1, kWW},
        {"3k4/8/8/8/8/8/8/2KR4 b - - 1 1", "Ke7", 1, kWW},
        {"8/8/8/8/2N5/1B6/8/k3K2R w K - 0 1", "O-O", 1, kWW},
        {"8/8/8/8/5N2/6B1/8/R3K2k w Q - 0 1", "O-O-O", 1, kWW}},
       {"parsed 7 moves (4 games).\n", "found 0 errors during parsing.\n"}},
      {"a long game repeating its positions",
       Game("1/2-1/2", shuffle + "1/2-1/2"),
       "book create games.pgn 300",
       "book.bin",
       {{kStartFen, "Nf3", 75, kDr},
        {after_nf3, "Nf6", 75, kDr},
        {after_nf6, "Ng1", 75, kDr},
        {after_ng1, "Ng8", 75, kDr}},
       {"parsed 300 moves (1 games).\n", "deepest book line was 300 plies.\n"}},
  };
  for (const BuildCase& c : cases) {
    const std::string dir = MakeTempDirectory();
    WriteTextFile(dir + "/games.pgn", c.pgn);
    const std::string out = RunEngine(dir, c.command + "\n");
    const std::string expected_path = MakeTempDirectory() + "/expected.bin";
    WriteTestBook(expected_path, c.expected);
    const std::string built = ReadTextFile(dir + "/" + c.book);
    EXPECT_FALSE(built.empty()) << c.what << "\n" << out;
    EXPECT_TRUE(built == ReadTextFile(expected_path)) << c.what << "\n" << out;
    for (const std::string& line : c.lines)
      EXPECT_NE(out.find(line), std::string::npos) << c.what << ": " << line << out;
    EXPECT_EQ(LeftoverFiles(dir), "") << c.what;
  }
}

// minplay drops moves played too rarely, the win/lose percentage moves that
// lose too often for their mover; each counted among the discarded.
TEST(BookBuild, MinplayAndWinLoseFilters) {
  const std::string pgn = Game("1-0", "1. e4 1-0") + Game("0-1", "1. e4 0-1") + Game("0-1", "1. e4 0-1") +
                          Game("0-1", "1. e4 0-1") + Game("1-0", "1. d4 1-0");
  struct Case {
    const char* command;
    bool e4, d4;
    const char* line;
  } cases[] = {
      {"book create games.pgn 1 2", true, false, "discarded 1 moves (minplayed=2).\n"},
      {"book create games.pgn 1 0 50", false, true, "discarded 1 moves (win/lose=50.0%).\n"},
      {"book create games.pgn 1 0 25", true, true, "discarded 0 moves (win/lose=25.0%).\n"},
  };
  for (const Case& c : cases) {
    const std::string dir = MakeTempDirectory();
    WriteTextFile(dir + "/games.pgn", pgn);
    const std::string out = RunEngine(dir, std::string(c.command) + "\n");
    EXPECT_NE(out.find(c.line), std::string::npos) << c.command << "\n" << out;
    const BookRecord e4 = ReadTestBookRecord(dir + "/book.bin", BookEntryKey(kStartFen, "e4"));
    const BookRecord d4 = ReadTestBookRecord(dir + "/book.bin", BookEntryKey(kStartFen, "d4"));
    EXPECT_EQ(e4.key != 0, c.e4) << c.command;
    EXPECT_EQ(d4.key != 0, c.d4) << c.command;
    if (c.e4) {
      EXPECT_EQ(e4.status, (static_cast<uint32_t>(kWW | kBW) << kBookFlagShift) | 4) << c.command;
    }
  }
}

// A PGN without a move builds nothing: the old book.bin keeps its bytes and
// stays the book in use, and no file is left behind.
TEST(BookBuild, EmptyInputLeavesTheBookAsItWas) {
  const struct {
    const char* what;
    std::string pgn;
  } cases[] = {{"no bytes", ""}, {"tags only", "[Event \"t\"]\n[Site \"s\"]\n[Result \"*\"]\n"}};
  for (const auto& c : cases) {
    const std::string dir = MakeTempDirectory();
    WriteTestBook(dir + "/book.bin", {{kStartFen, "Nf3", 10, kWW}});
    const std::string before = ReadTextFile(dir + "/book.bin");
    WriteTextFile(dir + "/games.pgn", c.pgn);
    const std::string out = RunEngine(dir, "ponder off\nbook create games.pgn 10\nsd 4\ngo\n");
    EXPECT_NE(out.find("ERROR - empty input PGN file\n"), std::string::npos) << c.what << "\n" << out;
    EXPECT_TRUE(ReadTextFile(dir + "/book.bin") == before) << c.what;
    EXPECT_EQ(LeftoverFiles(dir), "") << c.what;
    EXPECT_NE(out.find("               book moves {Nf3}\n"), std::string::npos) << c.what << "\n" << out;
  }
}

// A missing PGN file changes nothing.
TEST(BookBuild, UsageAndMissingFile) {
  const std::string dir = MakeTempDirectory();
  const std::string out = RunEngine(dir, "book create\nbook create nosuch.pgn 10\n");
  EXPECT_NE(out.find("usage:  <binfile> create <pgn-filename> maxply [minplay] [win/lose %]\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("file nosuch.pgn does not exist.\n"), std::string::npos) << out;
  EXPECT_EQ(DirectoryEntries(dir).count("book.bin"), 0u);
}

// The built book is the book in use at once, and a fresh engine plays from it.
TEST(BookBuild, BuiltBookAnswersGo) {
  const std::string dir = MakeTempDirectory();
  WriteTextFile(dir + "/games.pgn", Game("1-0", "1. e4 e5 2. Nf3 1-0") + Game("1/2-1/2", "1. d4 d5 2. c4 1/2-1/2"));
  WriteTestBook(dir + "/book.bin", {{kStartFen, "Nf3", 10, kWW}});
  const std::string first = RunEngine(dir, "ponder off\nbook create games.pgn 4\nsd 4\ngo\n");
  const std::string fresh = RunEngine(dir, "ponder off\nsd 4\ngo\n");
  for (const std::string& out : {first, fresh}) {
    EXPECT_NE(out.find("               book moves {"), std::string::npos) << out;
    EXPECT_NE(out.find("               book   0.0s"), std::string::npos) << out;
    const bool e4 = out.find("White(1): e4") != std::string::npos;
    const bool d4 = out.find("White(1): d4") != std::string::npos;
    EXPECT_TRUE(e4 != d4) << out;
  }
}

// A start book built while book.bin is in use becomes the start book only:
// the game's book moves still come from book.bin with the start book's
// choice, and result learning writes into book.bin, never the start book.
TEST(BookBuild, StartBookBuildKeepsTheMainBook) {
  const std::string dir = MakeTempDirectory();
  const std::string book = dir + "/book.bin";
  WriteTestBook(book, {{kStartFen, "e4", 100, kWW}, {kStartFen, "d4", 1, kWW}});
  // The start book's play percentage makes the rare d4 the only choice.
  WriteTextFile(dir + "/games.pgn", Game("1-0", "1. d4 {play 100} 1-0"));
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, dir);
  auto play = [&](const std::string& lines, const std::string& prompt) {
    engine.Mark();
    engine.Send(lines);
    EXPECT_TRUE(engine.WaitForText(prompt, 120)) << engine.Output();
  };
  play("books create games.pgn 1\n", "time used:");
  play("echo x\n", "White(1): ");
  const std::string start_book = ReadTextFile(dir + "/books.bin");
  ASSERT_FALSE(start_book.empty()) << engine.Output();
  play("ponder off\nlearn 2\nsd 2\ngo\n", "Black(1): ");
  play("e5\n", "Black(2): ");
  play("h6\n", "Black(3): ");
  play("result 0-1\necho x\n", "LearnBook() executed\n");
  engine.Send("quit\n");
  ASSERT_EQ(engine.WaitExit(60), 0) << engine.Output();
  EXPECT_NE(engine.Output().find("White(1): d4"), std::string::npos) << engine.Output();
  EXPECT_FLOAT_EQ(ReadTestBookRecord(book, BookEntryKey(kStartFen, "d4")).learn, -3.0f) << engine.Output();
  EXPECT_EQ(ReadTestBookRecord(book, BookEntryKey(kStartFen, "e4")).learn, 0.0f);
  EXPECT_TRUE(ReadTextFile(dir + "/books.bin") == start_book) << "the start book stays as built";
}

// A build whose files cannot be written says so once and prints no figures;
// the old book stays as it was and in use, and nothing is left behind.
TEST(BookBuild, FailedWriteReportsOnlyTheFailure) {
  const struct {
    const char* what;
    rlim_t limit;
    std::string printed;  // what the build prints between its prompts
  } cases[] = {
      {"the sorted run cannot be written", 0,
       "parsing pgn move file (100k moves/dot)\nERROR!  write failed, disk probably full.\n"},
      {"the book cannot be written whole", 64 * 1024,
       "parsing pgn move file (100k moves/dot)\nS  <done>\nmerging sorted files (1) (100k/dot)\n"
       "ERROR!  write failed, disk probably full.\n"},
  };
  for (const auto& c : cases) {
    const std::string dir = MakeTempDirectory();
    WriteTestBook(dir + "/book.bin", {{kStartFen, "Nf3", 10, kWW}});
    const std::string before = ReadTextFile(dir + "/book.bin");
    WriteTextFile(dir + "/games.pgn", Game("1-0", "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0"));
    std::string out;
    {
      EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, dir, false, -1, c.limit);
      engine.Send("ponder off\nbook create games.pgn 10\nsd 4\ngo\nquit\n");
      EXPECT_EQ(engine.WaitExit(120), 0) << c.what << "\n" << engine.Output();
      out = engine.Output();
    }
    EXPECT_NE(out.find("White(1): " + c.printed + "White(1): "), std::string::npos) << c.what << "\n" << out;
    EXPECT_EQ(out.find("parsed "), std::string::npos) << c.what;
    EXPECT_TRUE(ReadTextFile(dir + "/book.bin") == before) << c.what;
    EXPECT_EQ(LeftoverFiles(dir), "") << c.what;
    EXPECT_NE(out.find("               book moves {Nf3}\n"), std::string::npos) << c.what << "\n" << out;
  }
}

// More runs than are merged at once: the merge still yields every entry in
// key order, the earliest run first among equal keys, and removes its files.
TEST(BookBuild, ManySortedRunsMergeInKeyOrder) {
  const std::string dir = MakeTempDirectory();
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  constexpr int kRuns = 150, kPerRun = 5;
  {
    BookSortRuns runs;
    for (int r = 0; r < kRuns; r++) {
      BookSortEntry entries[kPerRun];
      for (int i = 0; i < kPerRun; i++) {
        // Keys repeat across runs; the high bit checks unsigned order.
        const uint64_t key = (static_cast<uint64_t>((r * 7 + i * 13) % 40) << 58) | static_cast<uint64_t>(i % 2);
        entries[i] = {key, static_cast<uint8_t>(r), 0};
      }
      ASSERT_TRUE(WriteSortedRun(entries, kPerRun, &runs));
    }
    BookSortEntry e;
    int n = 0;
    uint64_t last_key = 0;
    int last_run = -1;
    for (bool more = MergeNextSortedRecord(&runs, 1, &e); more; more = MergeNextSortedRecord(&runs, 0, &e)) {
      if (n) {
        EXPECT_LE(last_key, e.key);
        if (last_key == e.key) {
          EXPECT_LT(last_run, e.flags);
        }
      }
      last_key = e.key;
      last_run = e.flags;
      n++;
    }
    EXPECT_EQ(n, kRuns * kPerRun);
  }
  EXPECT_TRUE(DirectoryEntries(".").empty());
  ASSERT_EQ(chdir(previous), 0);
}

// Game-server movetext of 5 and 12 KB on one line, LF or CRLF, moves cut by
// the 4096- and 8192-byte marks, builds the book of the same game written
// plainly; an error on such a line names the line it stands on.
TEST(BookBuild, LongCommentedLinesBuildTheBookOfThePlainGame) {
  const std::string plain_dir = MakeTempDirectory();
  WriteTextFile(plain_dir + "/games.pgn", Game("1-0", MateGameMovetext()));
  RunEngine(plain_dir, "book create games.pgn 60\n");
  const std::string plain = ReadTextFile(plain_dir + "/book.bin");
  ASSERT_FALSE(plain.empty());
  for (const std::string end : {"\n", "\r\n"}) {
    for (size_t comment : {150u, 360u}) {
      const std::string dir = MakeTempDirectory();
      const std::string line = OneLineMovetextAcrossTheMarks(comment, end);
      ASSERT_FALSE(line.empty());
      WriteTextFile(dir + "/games.pgn", Game("1-0", line));
      const std::string out = RunEngine(dir, "book create games.pgn 60\n");
      EXPECT_NE(out.find("parsed 33 moves (1 games).\nfound 0 errors during parsing.\n"), std::string::npos) << out;
      EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
      EXPECT_TRUE(ReadTextFile(dir + "/book.bin") == plain) << comment << " bytes a comment\n" << out;
    }
  }
  // After the mate no move is legal: the error comes at the end of the line.
  const std::string dir = MakeTempDirectory();
  std::string line = OneLineMovetextAcrossTheMarks(360, "\n");
  line.replace(line.rfind("1-0"), 3, "17... Qh5 1-0");
  WriteTextFile(dir + "/games.pgn", Game("1-0", line) + Game("0-1", "1. d4 d5 0-1"));
  const std::string out = RunEngine(dir, "book create games.pgn 60\n");
  EXPECT_NE(out.find("ERROR!  move 17: Qh5 is illegal (line 5)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("parsed 35 moves (2 games).\nfound 1 errors during parsing.\n"), std::string::npos) << out;
}

}  // namespace
