/*
 * Checks the reader that turns PGN text into tokens, and the commands built on it. A caller asks
 * for one token at a time; the reader answers its kind and leaves the word in CommandLineBuffer,
 * the play count in PgnPlayCount and tag values in PgnTags and ResultText. It keeps its place
 * between calls, so a call with a null file comes before each new stream. Many cases aim at lines
 * longer than the 4096 bytes of one read. The command tests run whole engines and, where
 * pgn-extract is installed, let it judge the same files.
 */
#include "control/pgn_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "control/control_test_support.h"
#include "control/engine_process.h"
#include "control/game_state.h"
#include "control/pgn_tags.h"
#include "control/setup.h"
#include "test_support.h"

namespace {

using Token = std::pair<int, std::string>;

// Every token of text read in mode, until the end of the file; lines gets
// the number of lines read. A temporary file holds texts of any size.
std::vector<Token> ReadAll(const std::string& text, int mode, int* lines = nullptr) {
  FILE* file = tmpfile();
  fwrite(text.data(), 1, text.size(), file);
  rewind(file);
  // Without this the reader could carry its state from an earlier stream, such as the line number,
  // into this one.
  NextPgnTokenFromFile(nullptr, kPgnSkipGroups);
  std::vector<Token> tokens;
  // The buffer is compared for moves and suggestions alone; a tag line is entered with an empty
  // text.
  for (int kind; (kind = NextPgnTokenFromFile(file, mode)) != kPgnEndOfFile;)
    tokens.emplace_back(kind, kind == kPgnTagLine ? "" : CommandLineBuffer);
  // A query, not a read: this mode answers the current line number and has to come before the file
  // is closed.
  if (lines) *lines = NextPgnTokenFromFile(file, kPgnLineNumber);
  fclose(file);
  return tokens;
}

// A line of movetext whose first 4096 bytes end with left (a move and a
// comment before it), right following at once.
std::string AcrossTheMark(const std::string& left, const std::string& right) {
  // The 6 stands for "d4 {" and "} ". With left "Nf3" the filler is 4087 characters, and 4 + 4087
  // + 2 + 3 = 4096. left must not exceed 4090 characters, or the unsigned length wraps.
  return "d4 {" + std::string(4096 - 6 - left.size(), 'x') + "} " + left + right;
}

// Reading a tag writes to global texts, so the fixture saves the tags and the result and empties
// SetupText, the text of a set-up position, on both sides of each test.
class PgnReader : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_ = TestBlock();
    SetupText[0] = 0;
    saved_tags_ = PgnTags;
    snprintf(saved_result_, sizeof(saved_result_), "%s", ResultText);
  }
  void TearDown() override {
    PgnTags = saved_tags_;
    snprintf(ResultText, sizeof(ResultText), "%s", saved_result_);
    SetupText[0] = 0;
  }
  SearchBlock* tree_ = nullptr;
  PgnTagTexts saved_tags_;
  char saved_result_[128];
};

TEST_F(PgnReader, TokensOfMovetextInBothModes) {
  const int m = kPgnMoveToken, s = kPgnSuggestion;
  struct Case {
    const char* text;
    std::vector<Token> skipping;    // mode 0
    std::vector<Token> suggesting;  // mode 1
  };
  // Leading digits are taken for a move number, so the results "1-0", "0-1" and "1/2-1/2" arrive
  // as "-0", "-1" and "/2-1/2", while "*" and a bare "12." yield nothing. In suggest mode a
  // comment or variation gives at most one suggestion, its first word that is no move number: "(1.
  // d4 d5 (1... Nf6))" gives just "d4". A number joined to zero castling stays on in a suggestion,
  // as in "13.0-0#", but is removed from a move of the game.
  const Case cases[] = {
      {"12.e4 12...Nf6 e4 12. e4\n",
       {{m, "e4"}, {m, "Nf6"}, {m, "e4"}, {m, "e4"}},
       {{m, "e4"}, {m, "Nf6"}, {m, "e4"}, {m, "e4"}}},
      {"1. 0-0 0-0-0 O-O O-O-O\n",
       {{m, "0-0"}, {m, "0-0-0"}, {m, "O-O"}, {m, "O-O-O"}},
       {{m, "0-0"}, {m, "0-0-0"}, {m, "O-O"}, {m, "O-O-O"}}},
      {"1-0 0-1 1/2-1/2 * 12.\n", {{m, "-0"}, {m, "-1"}, {m, "/2-1/2"}}, {{m, "-0"}, {m, "-1"}, {m, "/2-1/2"}}},
      {"e4 {a comment that\nruns over\nseveral lines} e5\n", {{m, "e4"}, {m, "e5"}}, {{m, "e4"}, {s, "a"}, {m, "e5"}}},
      {"e4 (1. d4 d5 (1... Nf6)) e5\n", {{m, "e4"}, {m, "e5"}}, {{m, "e4"}, {s, "d4"}, {m, "e5"}}},
      // Brackets and parentheses inside a comment do not count.
      {"e4 {see (this} e5\n", {{m, "e4"}, {m, "e5"}}, {{m, "e4"}, {s, "see"}, {m, "e5"}}},
      {"e4 (0-0 a3) e5\n", {{m, "e4"}, {m, "e5"}}, {{m, "e4"}, {s, "0-0"}, {m, "e5"}}},
      // A tag line yields kind 1; carriage returns are blanks.
      {"[Annotator \"x\"]\r\ne4\r\n", {{kPgnTagLine, ""}, {m, "e4"}}, {{kPgnTagLine, ""}, {m, "e4"}}},
      // The end of the file inside a group ends the reading.
      {"e4 {never closed\n", {{m, "e4"}}, {{m, "e4"}}},
      // Comments and variations end the words they touch.
      {"1. e4{good} e5 2. Nf3 *\n",
       {{m, "e4"}, {m, "e5"}, {m, "Nf3"}},
       {{m, "e4"}, {s, "good"}, {m, "e5"}, {m, "Nf3"}}},
      {"1. e4 {good}e5 2. Nf3 *\n",
       {{m, "e4"}, {m, "e5"}, {m, "Nf3"}},
       {{m, "e4"}, {s, "good"}, {m, "e5"}, {m, "Nf3"}}},
      {"1. e4 e5(1... c5) 2. Nf3 *\n",
       {{m, "e4"}, {m, "e5"}, {m, "Nf3"}},
       {{m, "e4"}, {m, "e5"}, {s, "c5"}, {m, "Nf3"}}},
      {"e4(d4)(c4 (b4)){x}e5{y}d5 c5\n",
       {{m, "e4"}, {m, "e5"}, {m, "d5"}, {m, "c5"}},
       {{m, "e4"}, {s, "d4"}, {s, "c4"}, {s, "x"}, {m, "e5"}, {s, "y"}, {m, "d5"}, {m, "c5"}}},
      {"e4 {a(b}c5 d5\n", {{m, "e4"}, {m, "c5"}, {m, "d5"}}, {{m, "e4"}, {s, "a"}, {m, "c5"}, {m, "d5"}}},
      // Zero castling keeps its zeros with check, mate and quality signs.
      {"1. 0-0+ 0-0-0+ 0-0# 0-0-0# 0-0!? 0-0-0?! 0-0+!\n",
       {{m, "0-0+"}, {m, "0-0-0+"}, {m, "0-0#"}, {m, "0-0-0#"}, {m, "0-0!?"}, {m, "0-0-0?!"}, {m, "0-0+!"}},
       {{m, "0-0+"}, {m, "0-0-0+"}, {m, "0-0#"}, {m, "0-0-0#"}, {m, "0-0!?"}, {m, "0-0-0?!"}, {m, "0-0+!"}}},
      {"e4 (0-0-0+ a3) {0-0#} e5\n", {{m, "e4"}, {m, "e5"}}, {{m, "e4"}, {s, "0-0-0+"}, {s, "0-0#"}, {m, "e5"}}},
      // A move number joined to zero castling is no result "-0".
      {"12.0-0 12...0-0-0+ (13.0-0#) 1-0\n",
       {{m, "0-0"}, {m, "0-0-0+"}, {m, "-0"}},
       {{m, "0-0"}, {m, "0-0-0+"}, {s, "13.0-0#"}, {m, "-0"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(c.text, kPgnSkipGroups), c.skipping) << c.text;
    EXPECT_EQ(ReadAll(c.text, kPgnSuggestMode), c.suggesting) << c.text;
  }
}

TEST_F(PgnReader, PlayCountLineNumberAndDroppedLine) {
  // The count in the comment is already known when e4 is returned, so the reader has to look past
  // the move before handing it out. The next move without such a comment sets it back to 0.
  FILE* file = StreamWithText("e4 {play 7} e5\nd4 d5\nc4\n");
  NextPgnTokenFromFile(nullptr, 0);
  ASSERT_EQ(NextPgnTokenFromFile(file, kPgnSkipGroups), kPgnMoveToken);
  EXPECT_STREQ(CommandLineBuffer, "e4");
  EXPECT_EQ(PgnPlayCount, 7);
  ASSERT_EQ(NextPgnTokenFromFile(file, kPgnSkipGroups), kPgnMoveToken);
  EXPECT_STREQ(CommandLineBuffer, "e5");
  EXPECT_EQ(PgnPlayCount, 0);
  ASSERT_EQ(NextPgnTokenFromFile(file, kPgnSkipGroups), kPgnMoveToken);
  EXPECT_STREQ(CommandLineBuffer, "d4");
  EXPECT_EQ(NextPgnTokenFromFile(file, kPgnLineNumber), 2);
  // The rest of the line ("d5") is dropped.
  ASSERT_EQ(NextPgnTokenFromFile(file, kPgnDropLine), kPgnMoveToken);
  EXPECT_STREQ(CommandLineBuffer, "c4");
  EXPECT_EQ(NextPgnTokenFromFile(file, kPgnSkipGroups), kPgnEndOfFile);
  fclose(file);
}

TEST_F(PgnReader, CommentOverAHundredLinesIsReportedAndClosed) {
  std::string text = "e4 {open\n";
  // 120 lines exceed the limit of 100, so the comment is closed by force. Only the first token is
  // checked, since the words after that point are no longer inside a comment.
  for (int i = 0; i < 120; i++) text += "more words\n";
  text += "} e5\n";
  StdoutCapture capture;
  const std::vector<Token> tokens = ReadAll(text, kPgnSkipGroups);
  const std::string out = capture.Finish();
  EXPECT_NE(out.find("ERROR.  comment spans over 100 lines, starting at line 1\n"), std::string::npos) << out;
  ASSERT_FALSE(tokens.empty());
  EXPECT_EQ(tokens.front(), Token(kPgnMoveToken, "e4"));
}

TEST_F(PgnReader, TagsMatchTheirNamesExactlyAndAreCut) {
  const std::string long_value(3000, 'x');
  // EventDate, WhiteTitle and WhiteFideId begin like Event and White and must not overwrite them.
  // Backslash escapes are undone in the player's name.
  const std::string text =
      "[Event \"Open\"]\n[EventDate \"2001.01.01\"]\n[White \"An \\\"Ace\\\" \\\\ Player\"]\n"
      "[WhiteTitle \"GM\"]\n[WhiteFideId \"123\"]\n[Site \"" +
      long_value +
      "\"]\n"
      "[Round]\n[Result \"1-0\"]\n1. e4 1-0\n";
  const std::vector<Token> tokens = ReadAll(text, kPgnSkipGroups);
  // Eight tag lines, the move e4, and "-0" left over from the closing result.
  EXPECT_EQ(tokens.size(), 10u);
  EXPECT_STREQ(PgnTags.event, "Open");
  EXPECT_STREQ(PgnTags.white, "An \"Ace\" \\ Player");
  // The 3000 characters are cut to 127.
  EXPECT_EQ(std::string(PgnTags.site), long_value.substr(0, 127));
  // A tag without a value leaves the earlier text as it was.
  EXPECT_STREQ(PgnTags.round, saved_tags_.round);
  EXPECT_STREQ(ResultText, "1-0");
}

// The result is written after the moves: only a game result is kept.
TEST_F(PgnReader, ResultTagKeepsOnlyAGameResult) {
  const struct {
    const char* tag;
    const char* result;
  } cases[] = {
      {"1-0", "1-0"}, {"0-1", "0-1"}, {"1/2-1/2", "1/2-1/2"}, {"*", "*"},   {" 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7#", "*"},
      {"1-0 ", "*"},  {" 0-1", "*"},  {"1/2", "*"},           {"½-½", "*"}, {"", "*"},
  };
  for (const auto& c : cases) {
    // Starts from a real result, so that a refused tag has to write "*" and cannot pass by leaving
    // the old text alone. The match is exact: a single blank before or after the result is enough
    // to refuse it.
    snprintf(ResultText, sizeof(ResultText), "1-0");
    ReadAll(std::string("[Result \"") + c.tag + "\"]\n", kPgnSkipGroups);
    EXPECT_STREQ(ResultText, c.result) << c.tag;
  }
}

// pgn-extract's path, or "" when it is not installed (Debian keeps it in /usr/games).
std::string PgnExtractPath() {
  for (const char* dir : {"/usr/bin", "/usr/games", "/usr/local/bin"}) {
    const std::string path = std::string(dir) + "/pgn-extract";
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// A result tag holding moves: the game read and saved, and the game
// annotated, end their movetext with "*", and read back as the two moves.
TEST(PgnResultTag, SavedAndAnnotatedGamesEndWithAStar) {
  const std::string dir = MakeTempDirectory();
  const std::string game = dir + "/game.pgn", saved = dir + "/saved.pgn", annotated = game + ".can";
  const std::string fixture = ReadTextFile(std::string(VORLAN_TEST_DATA) + "/result_tag_moves.pgn");
  // Makes sure that the fixture still holds moves in its result tag; without them the test would
  // prove nothing.
  ASSERT_NE(fixture.find("[Result \" 2. Qh5"), std::string::npos);
  FILE* f = fopen(game.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs(fixture.c_str(), f);
  fclose(f);
  // "new" clears the board before the saved game is read, so the position printed by savepos can
  // come from that file alone.
  const EngineRun run = RunEngine("read " + game + "\nsavegame " + saved + "\nannotate " + game +
                                  " w 1 0.5 0.05\nnew\nread " + saved + "\nsavepos\nquit\n");
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string after = "setboard rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -\nFEN save complete.";
  EXPECT_NE(run.output.find(after), std::string::npos) << run.output;
  const std::string pgn = ReadTextFile(saved), can = ReadTextFile(annotated);
  EXPECT_NE(pgn.find("[Result \"*\"]\n"), std::string::npos) << pgn;
  const std::string saved_end = "\n\n1. e4 e5 *\n", annotated_end = "\n  1.      e4      e5\n\n       * \n";
  // Guards the substr below: with a shorter text the unsigned difference would wrap and substr
  // would throw.
  ASSERT_GT(pgn.size(), saved_end.size()) << pgn;
  EXPECT_EQ(pgn.substr(pgn.size() - saved_end.size()), saved_end) << pgn;
  EXPECT_NE(can.find("[Result \"*\"]\n"), std::string::npos) << can;
  ASSERT_GT(can.size(), annotated_end.size()) << can;
  EXPECT_EQ(can.substr(can.size() - annotated_end.size()), annotated_end) << can;
  EXPECT_EQ(pgn.find("Qh5"), std::string::npos) << pgn;
  EXPECT_EQ(can.find("Qh5"), std::string::npos) << can;
  const std::string judge = PgnExtractPath();
  // The skip leaves the test here, after the engine's own output has been checked, so those checks
  // count without the tool.
  if (judge.empty()) GTEST_SKIP() << "pgn-extract is not installed (Debian package pgn-extract)";
  for (const std::string& path : {saved, annotated}) {
    // Error output is joined to the text, so a complaint from the tool breaks the exact comparison
    // below just as a wrong move would.
    const std::string command = judge + " -s -C -N -V --notags " + path + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) text.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    EXPECT_EQ(text, "1. e4 e5 *\n\n") << path;
  }
}

TEST_F(PgnReader, FenTagSetsThePositionUpBeforeTheFirstMove) {
  FILE* history = tmpfile();
  // The global points at a temporary file while the position is set up, and is set back to null
  // before that file is closed.
  GameHistoryFile = history;
  FILE* file =
      StreamWithText("[FENComment \"8/8/8/8/8/8/8/K6k w\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n1. e4\n");
  NextPgnTokenFromFile(nullptr, 0);
  ResetToStartPosition(tree_);
  EXPECT_EQ(NextPgnTokenFromFile(file, kPgnSkipGroups), kPgnTagLine);
  EXPECT_EQ(tree_->position.counts[kWhite][kPawn], 8);  // the look-alike name sets nothing up
  StdoutCapture capture;
  // The FEN tag yields no token of its own, unlike the tag before it. This one call sets the
  // position up and goes on to e4, so the board is right before the caller sees the move.
  const int kind = NextPgnTokenFromFile(file, kPgnSkipGroups);
  capture.Finish();
  EXPECT_EQ(kind, kPgnMoveToken);
  EXPECT_STREQ(CommandLineBuffer, "e4");
  EXPECT_EQ(tree_->position.counts[kWhite][kPawn], 1);
  // The two move counters "0 1" at the end of the tag are not kept.
  EXPECT_STREQ(SetupText, "4k3/8/8/8/8/8/4P3/4K3 w - -");
  fclose(file);
  GameHistoryFile = nullptr;
  fclose(history);
  SetupText[0] = 0;
  ResetToStartPosition(tree_);
}

TEST_F(PgnReader, TokenToMove) {
  ResetToStartPosition(tree_);
  struct Case {
    const char* text;
    const char* move;  // short algebraic, "" for 0, "exit" for -1
  };
  // The start position is on the board with White to move, so "e5" is no legal move and gives 0,
  // like the remains of a result. "exit" alone gives -1, which lets a caller tell the end of typed
  // input from a word that is no move.
  const Case cases[] = {{"e4", "e4"}, {"12.Nf3", "Nf3"}, {"-0", ""}, {"-1", ""},       {"/2-1/2", ""},
                        {"*", ""},    {"12", ""},        {"e5", ""}, {"exit", "exit"}, {"Nonsense", ""}};
  for (const Case& c : cases) {
    const MoveCode move = PgnTokenToMove(tree_, c.text, 0, 1);
    if (strcmp(c.move, "exit") == 0)
      EXPECT_EQ(move, -1) << c.text;
    else if (!c.move[0])
      EXPECT_EQ(move, 0) << c.text;
    else
      EXPECT_STREQ(MoveToShortAlgebraic(tree_, move, 0, 1), c.move) << c.text;
  }
  // Kings and rooks stand ready to castle on both sides. The signs after the zeros are ignored,
  // even where the move gives no check or mate.
  SetupFen(tree_, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  for (const char* text : {"0-0", "0-0+", "0-0#", "0-0!?", "0-0+?", "12.0-0", "12...0-0+"})
    EXPECT_STREQ(MoveToShortAlgebraic(tree_, PgnTokenToMove(tree_, text, 0, 1), 0, 1), "O-O") << text;
  for (const char* text : {"0-0-0", "0-0-0+", "0-0-0#", "0-0-0!", "3.0-0-0"})
    EXPECT_STREQ(MoveToShortAlgebraic(tree_, PgnTokenToMove(tree_, text, 0, 1), 0, 1), "O-O-O") << text;
  ResetToStartPosition(tree_);
}

// The mate game's tokens as the reader yields them, a suggestion after every
// move when suggestion names one.
std::vector<Token> MateGameTokens(const char* suggestion) {
  // The closing "-0" is what the reader leaves of the result "1-0". A null suggestion gives the
  // tokens of the skipping mode.
  std::vector<Token> tokens;
  for (const std::string& move : MateGameMoves()) {
    tokens.emplace_back(kPgnMoveToken, move);
    if (suggestion) tokens.emplace_back(kPgnSuggestion, suggestion);
  }
  tokens.emplace_back(kPgnMoveToken, "-0");
  return tokens;
}

// However its one line falls into 4096-byte reads, a long commented movetext
// is read as if whole: every move and comment at every offset, one line.
TEST_F(PgnReader, OneLineMovetextReadsWholeAtEveryOffset) {
  for (const std::string end : {"\n", "\r\n"}) {
    for (size_t comment : {150u, 360u}) {
      // Each step moves the text by one byte against the 4096-byte marks, so the cut falls inside
      // moves, comments, blanks and brackets in turn.
      for (size_t pad = 0; pad < 400; pad++) {
        // The tag line and game after the movetext show that the reader finds the true end of the
        // long line: a piece taken for a new line would change the tokens or the count.
        const std::string text = "[Event \"a\"]" + end + OneLineCommentedMovetext(comment, pad, end) + "[Event \"b\"]" +
                                 end + "1. d4 *" + end;
        for (int mode : {kPgnSkipGroups, kPgnSuggestMode}) {
          std::vector<Token> expected = MateGameTokens(mode == kPgnSuggestMode ? "Nf3" : nullptr);
          expected.insert(expected.begin(), {kPgnTagLine, ""});
          expected.insert(expected.end(), {{kPgnTagLine, ""}, {kPgnMoveToken, "d4"}});
          int lines = 0;
          // Assertions that stop at once, since one fault could otherwise be reported for
          // thousands of combinations.
          ASSERT_EQ(ReadAll(text, mode, &lines), expected) << "pad " << pad << " comment " << comment;
          // Two tag lines, the long movetext and "1. d4 *" make 4, however many reads the movetext
          // took.
          ASSERT_EQ(lines, 4) << "pad " << pad;
        }
      }
    }
  }
}

TEST_F(PgnReader, LinesAroundTheReadSizeReadWhole) {
  const int m = kPgnMoveToken, t = kPgnTagLine;
  const std::string run(4000, 'x');
  struct Case {
    const char* what;
    std::string text;
    std::vector<Token> tokens;
    int lines;
  };
  // With 4096 characters before it, the newline comes alone in the next read and must not count as
  // a line of its own. Cutting to 4095 drops the blank after Nf3 and puts the CR at byte 4096 and
  // the LF behind the mark. In the case of the "[" after the mark, the bracket opens a new read
  // but not a new line, so it is no tag line: its text is skipped and d4 is still a move.
  const Case cases[] = {
      {"4096 characters and a newline",
       AcrossTheMark("Nf3", "\n[Event \"x\"]\ne5\n"),
       {{m, "d4"}, {m, "Nf3"}, {t, ""}, {m, "e5"}},
       3},
      {"4096 characters and CRLF",
       AcrossTheMark("Nf3", "\r\n[Event \"x\"]\r\ne5\r\n"),
       {{m, "d4"}, {m, "Nf3"}, {t, ""}, {m, "e5"}},
       3},
      {"4095 characters and CRLF",
       AcrossTheMark("Nf3 ", "").substr(0, 4095) + "\r\n[Event \"x\"]\r\ne5\r\n",
       {{m, "d4"}, {m, "Nf3"}, {t, ""}, {m, "e5"}},
       3},
      {"a move across the mark", AcrossTheMark("N", "f3 e5\n"), {{m, "d4"}, {m, "Nf3"}, {m, "e5"}}, 1},
      {"a move across the mark, CRLF", AcrossTheMark("Nf", "3\r\ne5\r\n"), {{m, "d4"}, {m, "Nf3"}, {m, "e5"}}, 2},
      {"no newline at the end, a move across the mark", AcrossTheMark("N", "f3"), {{m, "d4"}, {m, "Nf3"}}, 1},
      {"no newline at the end of 4096 characters", AcrossTheMark("Nf3", ""), {{m, "d4"}, {m, "Nf3"}}, 1},
      {"a comment across the mark", AcrossTheMark("Nf3 {a", "b Nc3} e5\n"), {{m, "d4"}, {m, "Nf3"}, {m, "e5"}}, 1},
      {"a variation after the mark", AcrossTheMark("Nf3", "(Nc3) e5\n"), {{m, "d4"}, {m, "Nf3"}, {m, "e5"}}, 1},
      {"a word of 4003 bytes across the mark",
       "e4 {" + std::string(200, 'y') + "} " + run + "Nf3 e5\n",
       {{m, "e4"}, {m, run + "Nf3"}, {m, "e5"}},
       1},
      // The rest of a long tag line is no movetext; a "[" after the mark is.
      {"a tag line of 4108 bytes",
       "[Event \"" + run + std::string(100, 'x') + " e4 d4\"]\n1. c4 *\n",
       {{t, ""}, {m, "c4"}},
       2},
      {"a \"[\" after the mark",
       "e4" + std::string(4094, ' ') + "[Event \"x\"] d4\n[Site \"y\"]\n",
       {{m, "e4"}, {m, "d4"}, {t, ""}},
       2},
  };
  for (const Case& c : cases) {
    int lines = 0;
    EXPECT_EQ(ReadAll(c.text, kPgnSkipGroups, &lines), c.tokens) << c.what;
    EXPECT_EQ(lines, c.lines) << c.what;
  }
  // A blank-free run longer than a read may be cut, but yields no move.
  const std::vector<Token> tokens = ReadAll("e4 " + std::string(5000, 'x') + "Nf3 e5\n", kPgnSkipGroups);
  // front and back need a token to exist. How the long run is cut is left open; what counts is
  // that the moves around it survive.
  ASSERT_GE(tokens.size(), 2u);
  EXPECT_EQ(tokens.front(), Token(m, "e4"));
  EXPECT_EQ(tokens.back(), Token(m, "e5"));
  for (const Token& token : tokens) EXPECT_NE(token.second, "Nf3");
}

TEST_F(PgnReader, PlayCountOfTheCommentRightAfterTheMove) {
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, int>> moves;  // token and its play count
  };
  // The count belongs to the move right before the comment on the same line. A comment inside a
  // variation does not reach e4, and in the last case a real newline separates the two, so Nf3
  // gets 0. A read boundary between them makes no difference, whether it falls after the move,
  // within it or within the word "play".
  const Case cases[] = {
      {"e4{play 7}e5 {play 8}\n", {{"e4", 7}, {"e5", 8}}},
      {"e4 (d4 {play 5}) e5\n", {{"e4", 0}, {"e5", 0}}},
      {AcrossTheMark("Nf3 ", "{play 7} e5\n"), {{"d4", 0}, {"Nf3", 7}, {"e5", 0}}},
      {AcrossTheMark("Nf3", "{play 7} e5\n"), {{"d4", 0}, {"Nf3", 7}, {"e5", 0}}},
      {AcrossTheMark("Nf3 {pl", "ay 7} e5\n"), {{"d4", 0}, {"Nf3", 7}, {"e5", 0}}},
      {AcrossTheMark("N", "f3 {play 7} e5\n"), {{"d4", 0}, {"Nf3", 7}, {"e5", 0}}},
      {AcrossTheMark("Nf3", "\n{play 7} e5\n"), {{"d4", 0}, {"Nf3", 0}, {"e5", 0}}},
  };
  for (const Case& c : cases) {
    FILE* file = StreamWithText(c.text);
    NextPgnTokenFromFile(nullptr, kPgnSkipGroups);
    std::vector<std::pair<std::string, int>> moves;
    while (NextPgnTokenFromFile(file, kPgnSkipGroups) == kPgnMoveToken)
      moves.emplace_back(CommandLineBuffer, PgnPlayCount);
    fclose(file);
    // The texts can be over 4096 characters long, so a failure shows just the last 40, where the
    // cases differ.
    EXPECT_EQ(moves, c.moves) << c.text.substr(c.text.size() > 40 ? c.text.size() - 40 : 0);
  }
}

// A long line is one line: dropped whole, and counted once by the comment limit.
TEST_F(PgnReader, LongLinesAreDroppedWholeAndCountedOnce) {
  std::string words;
  while (words.size() < 9000) words += "a3 ";
  // The 9000 bytes of "a3 " span three reads. Dropping only the current read would hand out "a3"
  // next instead of "c4".
  FILE* file = StreamWithText("d4 " + words + "\nc4\n");
  NextPgnTokenFromFile(nullptr, kPgnSkipGroups);
  ASSERT_EQ(NextPgnTokenFromFile(file, kPgnSkipGroups), kPgnMoveToken);
  EXPECT_STREQ(CommandLineBuffer, "d4");
  ASSERT_EQ(NextPgnTokenFromFile(file, kPgnDropLine), kPgnMoveToken);
  EXPECT_STREQ(CommandLineBuffer, "c4");
  EXPECT_EQ(NextPgnTokenFromFile(file, kPgnLineNumber), 2);
  fclose(file);

  std::string comment = "e4 {\n";
  // 60 lines stay under the limit of 100, but each takes three reads; counted by reads they would
  // make 180, and the comment would be closed too early with a message.
  for (int i = 0; i < 60; i++) comment += words + "\n";
  StdoutCapture capture;
  int lines = 0;
  const std::vector<Token> tokens = ReadAll(comment + "} e5\n", kPgnSkipGroups, &lines);
  EXPECT_EQ(capture.Finish(), "");
  EXPECT_EQ(tokens, (std::vector<Token>{{kPgnMoveToken, "e4"}, {kPgnMoveToken, "e5"}}));
  // The line "e4 {", 60 comment lines and the line "} e5".
  EXPECT_EQ(lines, 62);
}

// The first four fields of the FEN that pgn-extract gives the end of the
// game in path ("" when it gives none).
std::string JudgedFinalPosition(const std::string& judge, const std::string& path) {
  FILE* pipe = popen((judge + " -s -C -F --notags " + path + " 2>&1").c_str(), "r");
  std::string text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) text.append(buffer, n);
  pclose(pipe);
  // The position comes as a comment of the form { "fen" }, so the FEN starts 3 characters after
  // the opening brace.
  const size_t open = text.find("{ \"");
  if (open == std::string::npos) return "";
  std::string fen = text.substr(open + 3, text.find('"', open + 3) - open - 3);
  // Cuts at the fourth blank, as in "8/4k3/8/8/8/8/8/4R1K1 b - - 3 2", which loses its counters "3
  // 2" and can then be compared with the engine's shorter form. A text with fewer blanks is
  // returned whole.
  for (int fields = 0, at = 0; at < static_cast<int>(fen.size()); at++)
    if (fen[at] == ' ' && ++fields == 4) return fen.substr(0, at);
  return fen;
}

// Every "setboard" line the engine printed, in order.
std::vector<std::string> SavedPositions(const std::string& output) {
  std::vector<std::string> found;
  // The 9 is the length of "setboard ", so just the position is kept, up to the end of its line.
  for (size_t at = output.find("setboard "); at != std::string::npos; at = output.find("setboard ", at + 1))
    found.push_back(output.substr(at + 9, output.find('\n', at) - at - 9));
  return found;
}

// Game-server movetext of 5 and 12 KB on one line, moves cut by the 4096-
// and 8192-byte marks: `read` plays the whole game, as pgn-extract does, and
// as it plays the same game written plainly.
TEST(PgnReadCommand, LongCommentedLinesReadLikeTheJudge) {
  const std::string dir = MakeTempDirectory();
  std::vector<std::string> paths;
  std::string script;
  for (const std::string end : {"\n", "\r\n"}) {
    for (size_t comment : {150u, 360u}) {
      const std::string line = OneLineMovetextAcrossTheMarks(comment, end);
      // Makes sure that the lines are long enough to matter: over 5000 bytes crosses the first
      // mark, over 12000 the second as well.
      ASSERT_GT(line.size(), comment == 150 ? 5000u : 12000u);
      // The number is taken before the path is added, so the files are called long0 to long3.
      paths.push_back(dir + "/long" + std::to_string(paths.size()) + ".pgn");
      WriteTextFile(paths.back(), "[Event \"Long\"]" + end + "[Result \"1-0\"]" + end + end + line);
      script += "read " + paths.back() + "\nsavepos\n";
    }
  }
  paths.push_back(dir + "/plain.pgn");
  WriteTextFile(paths.back(), "[Event \"Plain\"]\n\n" + MateGameMovetext());
  script += "read " + paths.back() + "\nsavepos\n";
  const EngineRun run = RunEngine(script + "quit\n");
  EXPECT_EQ(run.status, 0) << run.output;
  // One position for each file, the plain game included. A missing, extra or differing position
  // fails the comparison of the whole list.
  EXPECT_EQ(SavedPositions(run.output), std::vector<std::string>(paths.size(), kMateGameFinalPosition)) << run.output;
  const std::string judge = PgnExtractPath();
  if (judge.empty()) GTEST_SKIP() << "pgn-extract is not installed (Debian package pgn-extract)";
  for (const std::string& path : paths) EXPECT_EQ(JudgedFinalPosition(judge, path), kMateGameFinalPosition) << path;
}

// Moves touching a comment or a variation, and castling with zeros and a
// sign, read from a file and typed on standard input.
TEST(PgnReadCommand, MovesTouchingGroupsAndZeroCastlingRead) {
  // Three cases write the same game with the comment or variation touching a move on either side,
  // so they share this position.
  const char* after_nf3 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -";
  const struct {
    std::string pgn;
    const char* position;
  } cases[] = {
      {"1. e4{good} e5 2. Nf3 *\n", after_nf3},
      {"1. e4 {good}e5 2. Nf3 *\n", after_nf3},
      {"1. e4 e5(1... c5) 2. Nf3 *\n", after_nf3},
      {"[FEN \"5k2/8/8/8/8/8/8/4K2R w K - 0 1\"]\n\n1. 0-0+ Ke7 2. Re1+ *\n", "8/4k3/8/8/8/8/8/4R1K1 b - -"},
      {"[FEN \"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1\"]\n\n1. 0-0-0+ Ke7 2. Re1+ *\n", "8/4k3/8/8/8/8/8/2K1R3 b - -"},
      {"[FEN \"8/8/8/8/2N5/1B6/8/k3K2R w K - 0 1\"]\n\n1. 0-0# *\n", "8/8/8/8/2N5/1B6/8/k4RK1 b - -"},
      {"[FEN \"8/8/8/8/5N2/6B1/8/R3K2k w Q - 0 1\"]\n\n1. 0-0-0# *\n", "8/8/8/8/5N2/6B1/8/2KR3k b - -"},
      {"[FEN \"5k2/8/8/8/8/8/8/4K2R w K - 0 1\"]\n\n1.0-0+ Ke7 2.Re1+ *\n", "8/4k3/8/8/8/8/8/4R1K1 b - -"},
  };
  const std::string dir = MakeTempDirectory();
  std::string script;
  std::vector<std::string> expected, paths;
  for (const auto& c : cases) {
    paths.push_back(dir + "/game" + std::to_string(paths.size()) + ".pgn");
    WriteTextFile(paths.back(), c.pgn);
    // Each game is played twice: first from its file, then by a bare "read" that takes the lines
    // after it as input until "exit".
    script += "read " + paths.back() + "\nsavepos\nread\n" + c.pgn + "exit\nsavepos\n";
    // Two copies, one for each way of reading, in the order in which the script prints them.
    expected.insert(expected.end(), 2, c.position);
  }
  const EngineRun run = RunEngine(script + "quit\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(SavedPositions(run.output), expected) << run.output;
  const std::string judge = PgnExtractPath();
  if (judge.empty()) GTEST_SKIP() << "pgn-extract is not installed (Debian package pgn-extract)";
  // The tool sees only the files; the typed games are judged by the engine's own positions above.
  for (size_t k = 0; k < paths.size(); k++)
    EXPECT_EQ(JudgedFinalPosition(judge, paths[k]), cases[k].position) << cases[k].pgn;
}

}  // namespace
