// The book move choice as an interface meets it: a fresh engine in a
// directory holding book files answers `sd 4` and `go` from the book (or
// searches when the book must stay silent), and the `book`, `show book` and
// `bookw` commands.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "book_test_support.h"
#include "control/engine_process.h"

namespace {

constexpr int kWhiteWon = kBookWhiteWon, kBlackWon = kBookBlackWon;
// The position after 1. e4, Black to move. A book entry names the position before its move, so
// Black's replies to e4 are filed under this one.
const std::string kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

// The size test comes first because the sizes are unsigned: with t shorter than s, the subtraction
// would wrap and compare would throw out_of_range.
bool EndsWith(const std::string& t, const std::string& s) {
  return t.size() >= s.size() && t.compare(t.size() - s.size(), s.size(), s) == 0;
}

// An engine in dir (its book directory and log directory).
struct BookEngine {
  explicit BookEngine(const std::string& d) : dir(d), engine({}, {"VORLAN_LOG_PATH=" + d}, d) {}
  // Sends lines and waits until the engine prompts for text (its move done).
  void Play(const std::string& lines, const std::string& prompt) {
    // The mark has to be set before the lines go out. A test may call Play twice with the same
    // prompt, and the prompt left by the first call must not satisfy the second wait.
    engine.Mark();
    engine.Send(lines);
    // A timeout is an EXPECT failure, so the test goes on and its later checks still run on
    // whatever the engine printed.
    EXPECT_TRUE(engine.WaitFor([&](const std::string& t) { return EndsWith(t, prompt); }, 120)) << engine.Output();
  }
  // Reads the output only after the process has ended, so the text is complete. A nonzero exit
  // status fails the test here, which is how every test using Quit also checks for a clean end of
  // the run.
  std::string Quit() {
    engine.Send("quit\n");
    EXPECT_EQ(engine.WaitExit(60), 0) << engine.Output();
    return engine.Output();
  }
  std::string dir;
  EngineProcess engine;
};

TEST(BookChoice, FreshEngineAnswersGoFromTheBookAndPredictsTheReply) {
  const std::string dir = MakeTempDirectory();
  WriteTestBook(dir + "/book.bin", {{kStartFen, "e4", 100, kWhiteWon},
                                    {kStartFen, "d4", 60, kWhiteWon},
                                    {kAfterE4, "e5", 80, kWhiteWon | kBlackWon},
                                    {kAfterE4, "c5", 10, kBlackWon}});
  BookEngine e(dir);
  // The prompt for Black's first move appears once White's move has been made, from the book or by
  // a search.
  e.Play("ponder off\nsd 4\ngo\n", "Black(1): ");
  const std::string out = e.Quit();
  EXPECT_NE(out.find("               book moves {e4, d4}\n"), std::string::npos) << out;
  // The percentages are shares of the games played, cut to whole numbers: e4 has 100 of 160 (62.5,
  // shown as 62) and d4 has 60 of 160 (37.5, shown as 37). The reply shown after e4 is e5, with 80
  // games against 10 for c5; no entry follows d4, so its line ends there.
  const bool e4 = out.find("               book   0.0s     62%    e4 e5\n") != std::string::npos;
  const bool d4 = out.find("               book   0.0s     37%    d4\n") != std::string::npos;
  // The choice is random, so either move may come, but exactly one of the two lines must be there.
  // The move announced must then match that line.
  EXPECT_TRUE(e4 != d4) << out;
  EXPECT_NE(out.find(e4 ? "White(1): e4" : "White(1): d4"), std::string::npos) << out;
}

// The start book's play percentages decide: only its moves stay, marked "!".
TEST(BookChoice, StartBookMoveWithAPercentageIsTheOnlyChoice) {
  const std::string dir = MakeTempDirectory();
  WriteTestBook(dir + "/book.bin", {{kStartFen, "e4", 100, kWhiteWon}, {kStartFen, "d4", 60, kWhiteWon}});
  // In a start book the third field is the play percentage, where in book.bin it is the number of
  // games.
  WriteTestBook(dir + "/books.bin", {{kStartFen, "Nf3", 100, 0}});
  BookEngine e(dir);
  e.Play("ponder off\nsd 4\ngo\n", "Black(1): ");
  const std::string out = e.Quit();
  EXPECT_EQ(out.find("unable to open book file"), std::string::npos) << out;
  EXPECT_NE(out.find("               book moves {Nf3}\n"), std::string::npos) << out;
  // Nf3 is not in book.bin and so has no games there, which gives 0% although its play percentage
  // is 100.
  EXPECT_NE(out.find("               book   0.0s      0%    Nf3!\n"), std::string::npos) << out;
  EXPECT_NE(out.find("White(1): Nf3"), std::string::npos) << out;
}

// Play percentages share out the weight (P/100 a fraction, not an integer
// quotient): with no move lacking one, S = 1000 and P (100) is capped at 99,
// so 70% weighs 1000 / 0.01 x 0.7.
TEST(BookChoice, PlayPercentagesSetTheWeights) {
  const std::string dir = MakeTempDirectory();
  WriteTestBook(dir + "/book.bin", {{kStartFen, "e4", 100, kWhiteWon}});
  // The percentages sum to 100. e4 has none, and it must drop out of the choice instead of taking
  // a share.
  WriteTestBook(dir + "/books.bin", {{kStartFen, "Nf3", 70, 0}, {kStartFen, "c4", 30, 0}});
  BookEngine e(dir);
  e.Play("ponder off\nshow book\nsd 4\ngo\n", "Black(1): ");
  const std::string out = e.Quit();
  EXPECT_NE(out.find("               book moves {Nf3, c4}\n"), std::string::npos) << out;
  // 1000 / (1 - 0.99) is 100000, of which 70% is 70000 and 30% is 30000. An integer quotient
  // 70/100 would have made both weights 0.
  EXPECT_NE(out.find("   70000.0  70  Y\n"), std::string::npos) << out;
  EXPECT_NE(out.find("   30000.0  30  Y\n"), std::string::npos) << out;
}

// `computer` plays from bookc.bin; the next game is back on books.bin.
TEST(BookChoice, ComputerOpponentsGetTheirOwnStartBook) {
  const std::string dir = MakeTempDirectory();
  WriteTestBook(dir + "/book.bin", {{kStartFen, "e4", 100, kWhiteWon}});
  WriteTestBook(dir + "/books.bin", {{kStartFen, "Nf3", 100, 0}});
  WriteTestBook(dir + "/bookc.bin", {{kStartFen, "d4", 100, 0}});
  BookEngine e(dir);
  e.Play("ponder off\ncomputer\nsd 4\ngo\n", "Black(1): ");
  // Read while the engine still runs, since the second game is played in the same process.
  EXPECT_NE(e.engine.Output().find("               book moves {d4}\n"), std::string::npos) << e.engine.Output();
  e.Play("new\nsd 4\ngo\n", "Black(1): ");
  const std::string out = e.Quit();
  // The search starts at the first game's {d4} line, so the {Nf3} line counts only if it was
  // printed after it.
  EXPECT_NE(out.find("               book moves {Nf3}\n", out.find("book moves {d4}")), std::string::npos) << out;
}

// Learn values make "!" (from 1.00) and "?" (from -0.80) marks; marked moves
// are all considered whatever the width. The tables of `show book` show it.
TEST(BookChoice, LearnMarksAndTheStatisticsTables) {
  const std::string dir = MakeTempDirectory();
  // Values on both sides of each limit: 0.995 and -0.795 would round to 1.00 and -0.80 at two
  // decimals but must earn no mark, while 1.0 and -0.8 must. e4 and d4 carry their "!" in the book
  // itself.
  WriteTestBook(dir + "/book.bin", {{kStartFen, "e4", 100, kWhiteWon | kBookMarkGood},
                                    {kStartFen, "d4", 50, kWhiteWon | kBookMarkGood},
                                    {kStartFen, "Nf3", 100, kWhiteWon, 0.995f},
                                    {kStartFen, "Nc3", 100, kWhiteWon, 1.0f},
                                    {kStartFen, "g3", 100, kWhiteWon, -0.795f},
                                    {kStartFen, "c4", 100, kWhiteWon, -0.8f}});
  BookEngine e(dir);
  e.Play("ponder off\nbook width 1\nshow book\nsd 4\ngo\n", "Black(1): ");
  const std::string out = e.Quit();
  // Width 1 would leave one move, yet all three marked moves are considered. The unmarked Nf3 and
  // g3 drop out despite their 100 games, twice as many as d4 has.
  EXPECT_NE(out.find("               book moves {Nc3, e4, d4}\n"
                     "               moves considered {Nc3, e4, d4}\n"),
            std::string::npos)
      << out;
  for (const char* line :
       {"    c4?       100   ", "    g3        100   ", "   Nf3        100   ", "   Nc3!       100   "})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  // Two tables are printed with different headings, and only this one has a learn column. Both
  // must appear.
  EXPECT_NE(out.find("  move     played    %  score    learn    sortv   P%  P\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  move     played    %  score     sortv  P%  P\n"), std::string::npos) << out;
}

// Books that must give no move leave it to the search; a damaged file never
// crashes the engine, and one whose index cannot be right is refused.
TEST(BookChoice, SilentAndDamagedBooksLeaveTheMoveToTheSearch) {
  const uint64_t start = PositionKey(kStartFen);
  const int entry = BookIndexOf(start);
  // Raw book: the index entry of the start position, then tail.
  auto raw = [&](const std::string& path, uint32_t offset, std::vector<uint32_t> tail, size_t cut = 0) {
    std::vector<unsigned char> bytes;
    unsigned char w[4];
    for (int i = 0; i < kBookIndexEntries; i++) {
      // All other index entries say "no cluster", so only the start position leads into the tail.
      EncodeLe32(i == entry ? offset : kBookNoCluster, w);
      bytes.insert(bytes.end(), w, w + 4);
    }
    for (uint32_t word : tail) {
      EncodeLe32(word, w);
      bytes.insert(bytes.end(), w, w + 4);
    }
    // Cuts bytes off the end, which reaches into the index itself when the tail is empty. cut must
    // not exceed the file's size.
    bytes.erase(bytes.end() - static_cast<long>(cut), bytes.end());
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  };
  const BookRecord e4 = EntryRecord({kStartFen, "e4", 5, kWhiteWon});
  const uint32_t first = static_cast<uint32_t>(kBookIndexBytes);
  // One record as four words: the key's low half, its high half, the status, and a learn value of
  // 0.
  const std::vector<uint32_t> e4_words = {static_cast<uint32_t>(e4.key), static_cast<uint32_t>(e4.key >> 32), e4.status,
                                          0};
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;
    const char* expected;  // a line the engine prints, or ""
  } cases[] = {
      {"all moves dubious",
       [](const std::string& p) {
         WriteTestBook(p,
                       {{kStartFen, "e4", 100, kWhiteWon | kBookMarkDubious}, {kStartFen, "d4", 60, kBookMarkBlunder}});
       },
       ""},
      {"no results for White",
       [](const std::string& p) {
         WriteTestBook(p, {{kStartFen, "e4", 100, kBlackWon}});
       },
       ""},
      {"version 20.16",
       [](const std::string& p) {
         // The high half of the version word is 0x14 (20) and the low half 0x10 (16), hence 20.16.
         WriteTestBook(p, {{kStartFen, "e4", 100, kWhiteWon}}, 0x00140010);
       },
       "ERROR!  book.bin not made by version 20.17 or later"},
      {"index cut short", [&](const std::string& p) { raw(p, first, {}, 70000); },
       "ERROR!  book.bin not made by version 20.17 or later"},
      {"entry past the end", [&](const std::string& p) { raw(p, first + 4096, {kBookVersionWord}); },
       "ERROR!  book file [./book.bin] is damaged, not used.\n"},
      {"count 0xFFFFFFFF",
       [&](const std::string& p) {
         // A cluster is a count followed by its records. This count promises over four billion
         // records where one follows; as a signed number it would read -1.
         std::vector<uint32_t> t = {0xFFFFFFFF};
         t.insert(t.end(), e4_words.begin(), e4_words.end());
         t.push_back(kBookVersionWord);
         raw(p, first, t);
       },
       "ERROR!  book file [./book.bin] is damaged, not used.\n"},
      {"last record cut",
       [&](const std::string& p) {
         // The count says 2, but after one whole record only two words of the second's four
         // remain. The file ends there, with a 7 where other books hold their version word.
         std::vector<uint32_t> t = {2};
         t.insert(t.end(), e4_words.begin(), e4_words.end());
         t.insert(t.end(), {7, 7});
         raw(p, first, t);
       },
       ""},
  };
  for (const auto& c : cases) {
    const std::string dir = MakeTempDirectory();
    c.make(dir + "/book.bin");
    BookEngine e(dir);
    e.Play("ponder off\nsd 2\ngo\n", "Black(1): ");
    const std::string out = e.Quit();
    // No expected text here names book moves, so in each case both checks below demand that the
    // book stays silent and the search makes the move.
    const bool book_move = strstr(c.expected, "book moves") != nullptr;
    EXPECT_EQ(out.find("book moves {") != std::string::npos, book_move) << c.what << "\n" << out;
    EXPECT_EQ(out.find("book   0.0s") != std::string::npos, book_move) << c.what << "\n" << out;
    // An empty text asks for no message; it does not check that none was printed.
    if (*c.expected) {
      EXPECT_NE(out.find(c.expected), std::string::npos) << c.what << "\n" << out;
    }
  }
}

// Streams closed by `book off` or by `test` are never used or closed again by
// a new game, a search or the end of the run.
TEST(BookChoice, ClosedBooksStayClosedThroughNewGamesAndSearches) {
  const std::string dir = MakeTempDirectory();
  // Each of the three books has a move for the start position, so a stream used after closing
  // would show up as a "book moves" line.
  WriteTestBook(dir + "/book.bin", {{kStartFen, "e4", 100, kWhiteWon}});
  WriteTestBook(dir + "/books.bin", {{kStartFen, "e4", 50, 0}});
  WriteTestBook(dir + "/bookc.bin", {{kStartFen, "d4", 50, 0}});
  FILE* epd = fopen((dir + "/one.epd").c_str(), "w");
  // A mate in one, which a depth of 2 finds; the count of 1 right in the expected message shows
  // that the test command really ran.
  fputs("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8#;\n", epd);
  fclose(epd);
  const struct {
    const char* closer;
    const char* message;
  } cases[] = {{"book off\n", "book file disabled.\n"},
               {"computer\nsd 2\ntest one.epd\n", "number right......................           1\n"}};
  for (const auto& c : cases) {
    BookEngine e(dir);
    // The new game comes after the closing command because starting a game selects the start book
    // again, and that must not bring a closed stream back.
    e.Play(std::string("ponder off\n") + c.closer + "new\nsd 2\ngo\n", "Black(1): ");
    const std::string out = e.Quit();
    // Proves that the books were found at start-up, so the silence below comes from closing them
    // and not from missing files.
    EXPECT_NE(out.find("found computer opening book file"), std::string::npos) << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(out.find("book moves {"), std::string::npos) << out;
  }
}

TEST(BookCommands, OptionsAndTheirMessages) {
  const std::string dir = MakeTempDirectory();
  WriteTestBook(dir + "/book.bin", {{kStartFen, "e4", 100, kWhiteWon}});
  BookEngine e(dir);
  e.Play(
      "book on\nbook random 7\nbook random\nbook trigger 5\nbook width 3\nbook width\nbook mask accept\n"
      "book mask other !\nbook frob\nbookw freq 0.5\nbookw\nshow book\nshow bo\nshow xyz\nshow\nlearn 2\n"
      "book off\nbook on\necho done\n",
      "White(1): ");
  // Play may return at the first prompt, before all the commands are answered. Quit is queued
  // behind them, so the output is whole only here.
  const std::string out = e.Quit();
  const size_t start = out.find("White(1): ");
  ASSERT_NE(start, std::string::npos) << out;
  // Compared as one exact text from the first prompt on, which skips the start-up lines. A command
  // that prints nothing, such as bookw freq 0.5 or show xyz, leaves just its prompt, so a stray or
  // lost message anywhere fails the test.
  EXPECT_EQ(out.substr(start),
            "White(1): "  // book on: open already
            "White(1): valid options are 0-1.\n"
            "White(1): usage:  book random <n>\n"
            "White(1): search book moves if the most popular was not played\nat least 5 times.\n"
            "White(1): choose from 3 best moves.\n"
            "White(1): usage:  book width <n>\n"
            "White(1): usage:  book mask accept|reject value\n"
            "White(1): usage:  book mask accept|reject value\n"
            "White(1): usage:  book [option] [filename] [maxply] [minplay]\n"
            "White(1): "
            "White(1): frequency (freq)..............0.50\nstatic evaluation (eval)......0.10\n"
            "learning (learn)..............1.00\n"
            "White(1): show book statistics\n"
            "White(1): don't show book statistics\n"
            "White(1): "
            "White(1): usage:  show book\n"
            "White(1): book learning disabled\nresult learning enabled\n"
            "White(1): book file disabled.\n"
            "White(1): book file enabled.\n"
            "White(1): White(1): ");
}

}  // namespace
