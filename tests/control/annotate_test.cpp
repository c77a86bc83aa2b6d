// The annotator: its symbol table and text escaping, the command run in the
// test process under a depth limit with a frozen clock (so every search is
// the same on any machine), and the program run on a fixture whose outputs
// Debian's own tools judge.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "book/book_files.h"
#include "control/annotation_output.h"
#include "control/control_test_support.h"
#include "control/engine_process.h"
#include "control/game_state.h"
#include "control/interpreter.h"
#include "search/quiet_search_fixture.h"
#include "search/search_globals.h"
#include "test_support.h"

namespace {

// Standard output and error of a shell command, and its exit status.
std::string RunTool(const std::string& command, int* status) {
  // The shell merges standard error into standard output, so a tool's complaints and its normal
  // output arrive in one string in the order written. Callers can then compare that string with ""
  // to assert silence.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) text.append(buffer, n);
  // The loop above reads to the end of the stream first, so the child never blocks on a full pipe.
  // pclose then waits for it and returns a wait status, not an exit code: a tool that exits with 1
  // gives 1, and one ended by a signal gives -1.
  const int raw = pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return text;
}

// Tries the directories in order and returns the first path this process may execute. An empty
// string means not found, and callers turn that into a skip rather than a failure.
std::string ToolPath(const char* name) {
  for (const char* dir : {"/usr/bin", "/usr/games", "/usr/local/bin"}) {
    const std::string path = std::string(dir) + "/" + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// "(Round:)", an optional kerning number and "(round)" in uncompressed page text.
bool PageTextHasRound(const std::string& pdf, const std::string& round) {
  // The parentheses are part of the label because a PDF writes each run of text as a parenthesised
  // string. For "(Round:)-333(2)" the scan starts just after the label, steps over "-333" and
  // compares "(2)". Including the closing parenthesis in the comparison keeps round "1" from
  // matching "(12)".
  const std::string label = "(Round:)";
  for (size_t at = pdf.find(label); at != std::string::npos; at = pdf.find(label, at + 1)) {
    size_t next = at + label.size();
    // Both steps test the bound before reading a character, so next can reach the end of the text
    // but not pass it. This matters because compare throws for a start position beyond the end.
    if (next < pdf.size() && pdf[next] == '-') next++;
    while (next < pdf.size() && isdigit(static_cast<unsigned char>(pdf[next]))) next++;
    if (pdf.compare(next, round.size() + 2, "(" + round + ")") == 0) return true;
  }
  return false;
}

// tidy's report on an HTML file has lines, and each one is only the note
// that a board table has no summary.
void ExpectTidyFindsOnlyMissingSummaries(const std::string& path) {
  const std::string tidy = ToolPath("tidy");
  // The skip returns from this helper only, and the calling test would carry on with its next
  // statement. Its callers therefore make it their last check.
  if (tidy.empty()) GTEST_SKIP() << "tidy is not installed (Debian package tidy)";
  int status;
  // The status is collected but not tested: tidy exits nonzero for mere warnings, and the expected
  // notes are warnings. The text of the report decides.
  const std::string report = RunTool(tidy + " -errors -q " + path, &status);
  size_t lines = 0;
  // The condition finds the end of the current line and the step moves past it, counting the line.
  // An empty report never enters the loop, so without the count below it would pass unnoticed.
  for (size_t at = 0, end; (end = report.find('\n', at)) != std::string::npos; at = end + 1, lines++)
    EXPECT_NE(report.substr(at, end - at).find("lacks \"summary\" attribute"), std::string::npos) << report;
  EXPECT_GT(lines, 0u) << "a board table was written";
}

// Every ':' and '*' of the move text (inside a mainline, outside the board
// diagrams, where the chess package makes them active) is written so that it
// prints as itself.
void ExpectChessTextPrintsColonsAndStars(const std::string& tex) {
  // One backslash and the word "string", seven characters in the file. TeX's \string makes the
  // following character print as itself even when a package has made it active.
  const std::string plain = "\\string";
  struct Span {
    const char *open, *close;
  };
  const Span mainline = {"\\begin{mainline}", "\\end{mainline}"};
  const Span boards[] = {{"\\begin{diagram}", "\\end{diagram}"}, {"\\begin{nochess}", "\\end{nochess}"}};
  for (size_t at = tex.find(mainline.open); at != std::string::npos; at = tex.find(mainline.open, at + 1)) {
    const size_t end = tex.find(mainline.close, at);
    // A failed assertion returns from this helper, so the substr below never works with npos.
    // ASSERT macros need a function returning void, which is why the helper answers nothing.
    ASSERT_NE(end, std::string::npos) << tex;
    // A copy, so that boards can be cut out without disturbing the positions used to walk the
    // whole document. It starts right after the opening mark and so includes the environment's
    // argument, where the game result "*" has to be written as text too.
    std::string moves = tex.substr(at + strlen(mainline.open), end - at - strlen(mainline.open));
    for (const Span& board : boards)
      for (size_t b = moves.find(board.open); b != std::string::npos; b = moves.find(board.open, b)) {
        const size_t e = moves.find(board.close, b);
        ASSERT_NE(e, std::string::npos) << moves;
        // Removes the board with both of its marks. The text behind it moves down to b, so the
        // search resumes at b itself; stepping forward first could miss a board that follows
        // directly.
        moves.erase(b, e + strlen(board.close) - b);
      }
    // Each character found must have the seven characters of \string right before it: in
    // "\string:" the colon is at 7 and positions 0 to 6 are compared. The test c >= plain.size()
    // comes first because the unsigned subtraction would wrap for a character near the start.
    for (size_t c = moves.find_first_of(":*"); c != std::string::npos; c = moves.find_first_of(":*", c + 1))
      EXPECT_TRUE(c >= plain.size() && moves.compare(c - plain.size(), plain.size(), plain) == 0)
          << "bare '" << moves[c] << "' in\n"
          << moves;
  }
}

TEST(AnnotationSymbols, ThresholdsAreStrictAndFromWhitesView) {
  // The score is from the side of the mover, where 1 is White and 0 is Black, while the three
  // expected texts are from White's side.
  struct Case {
    int score, mover;
    const char *pgn, *html, *tex;
  };
  // Pairs on either side of each limit pin down the strict comparison: 150 is still an upper hand
  // and 151 is decisive. The rows with mover 0 check the change of sign: 200 for Black is -200 for
  // White and gives "$19", and -71 for Black becomes 71 and gives "$16".
  const Case cases[] = {
      {151, 1, "$18", "+-", "\\wdecisive"},   {150, 1, "$16", "+/-", "\\wupperhand"},
      {71, 1, "$16", "+/-", "\\wupperhand"},  {70, 1, "$14", "+=", "\\wbetter"},
      {31, 1, "$14", "+=", "\\wbetter"},      {30, 1, "$10", "=", "\\equal"},
      {0, 1, "$10", "=", "\\equal"},          {-30, 1, "$10", "=", "\\equal"},
      {-31, 1, "$15", "=+", "\\bbetter"},     {-70, 1, "$15", "=+", "\\bbetter"},
      {-71, 1, "$17", "-/+", "\\bupperhand"}, {-150, 1, "$17", "-/+", "\\bupperhand"},
      {-151, 1, "$19", "-+", "\\bdecisive"},  {-32766, 1, "$19", "-+", "\\bdecisive"},
      {200, 0, "$19", "-+", "\\bdecisive"},   {-71, 0, "$16", "+/-", "\\wupperhand"},
      {30, 0, "$10", "=", "\\equal"},
  };
  for (const Case& c : cases) {
    // The last two arguments choose the notation: 0, 0 gives the PGN glyph, 1, 0 the plain text
    // used in HTML and 1, 1 the LaTeX macro.
    EXPECT_STREQ(ScoreToAnnotationSymbol(c.score, c.mover, 0, 0), c.pgn) << c.score << " mover " << c.mover;
    EXPECT_STREQ(ScoreToAnnotationSymbol(c.score, c.mover, 1, 0), c.html) << c.score << " mover " << c.mover;
    EXPECT_STREQ(ScoreToAnnotationSymbol(c.score, c.mover, 1, 1), c.tex) << c.score << " mover " << c.mover;
  }
}

TEST(AnnotationText, OutsideTextIsEscapedForEachKind) {
  struct Case {
    AnnotationKind kind;
    const char* text;
    const char* escaped;
  };
  // PGN text passes through unchanged. In the first LaTeX row the backslash turns into
  // \textbackslash{} and the braces of that replacement are not escaped again, so the text must be
  // converted in a single pass over the input.
  const Case cases[] = {
      {kAnnotatePgn, "a & <b> \"c\"", "a & <b> \"c\""},
      {kAnnotateHtml, "a & <b> \"c\" #%", "a &amp; &lt;b&gt; &quot;c&quot; #%"},
      {kAnnotateTex, "\\{}#$%&_", "\\textbackslash{}\\{\\}\\#\\$\\%\\&\\_"},
      {kAnnotateTex, "~^|<>", "\\textasciitilde{}\\textasciicircum{}\\textbar{}\\textless{}\\textgreater{}"},
      {kAnnotateTex, "Qh4#", "Qh4\\#"},
      // ':' and '*' are active in the chess package's move text.
      {kAnnotateTex, "{14:-0.21} *", "\\{14\\string:-0.21\\} \\string*"},
      {kAnnotatePgn, "{14:-0.21} *", "{14:-0.21} *"},
      {kAnnotateHtml, "{14:-0.21} *", "{14:-0.21} *"},
  };
  for (const Case& c : cases) {
    char out[256];
    EXPECT_STREQ(EscapeAnnotationText(c.kind, c.text, out, sizeof(out)), c.escaped) << c.text;
  }
  // A short buffer keeps whole escapes only.
  char small[7];
  // "ab" and "&amp;" make seven characters, and the terminator would need an eighth. The escape is
  // left out whole, and output stops there: "cd" would have fitted after "ab" but is not written
  // either.
  EXPECT_STREQ(EscapeAnnotationText(kAnnotateHtml, "ab&cd", small, sizeof(small)), "ab");
}

// The command in this process: the clock stands still, so the searches end
// only at the depth limit the user set with `sd`.
class AnnotateCommand : public QuietSearchTest {
 protected:
  // The order matters: the base fixture prepares first, and block0 must point to the fixture's
  // block before the first Command, which dispatches on block0.
  void SetUp() override {
    QuietSearchTest::SetUp();
    dir_ = MakeTempDirectory();
    saved_block_ = block0;
    block0 = tree_;
    saved_book_ = BookFileHandle;
    // An empty temporary file stands in as the open book. Its handle is remembered so that
    // ExpectUserSettings can tell whether a command left the same handle in place.
    BookFileHandle = book_ = tmpfile();
    saved_swindle_ = SwindleMode;
    SwindleMode = 1;
    DisplayOptions = 0xcff;  // the default: move numbers in the lines
    // These three commands are the user settings that each annotate run has to put back. They must
    // agree with the values in ExpectUserSettings: "st 7" is seen there as 700, since the time is
    // kept in hundredths of a second.
    Command("st 7");
    Command("sd 3");
    Command("ponder on");
  }
  void TearDown() override {
    // The global gets its old handle back before the temporary file is closed, so it never refers
    // to a closed file. The base fixture is torn down last, the reverse of SetUp.
    BookFileHandle = saved_book_;
    fclose(book_);
    block0 = saved_block_;
    SwindleMode = saved_swindle_;
    FixedMoveTime = 0;
    QuietSearchTest::TearDown();
  }
  std::string Command(const std::string& line) { return DispatchCaptured(block0, line); }
  // Annotates games (written to a file) with the given arguments after the
  // file name; answers the annotated file's text.
  std::string Annotate(const char* command, const std::string& games, const std::string& arguments,
                       const char* extension) {
    // The input name is the same for every call, so a later call within a test replaces the games
    // of the earlier one. The extension is added to the full name, as in games.pgn.can. What the
    // command printed is left in output_ for the caller.
    const std::string path = dir_ + "/games.pgn";
    WriteTextFile(path, games);
    output_ = Command(std::string(command) + " " + path + " " + arguments);
    return ReadTextFile(path + extension);
  }
  // Call this after a command has returned, whether it succeeded or was refused. The argument only
  // labels a failure, so that a loop over cases shows which one left a setting changed.
  void ExpectUserSettings(const std::string& what) {
    EXPECT_EQ(FixedMoveTime, 700) << what;
    EXPECT_EQ(IterationDepthCap, 3) << what;
    EXPECT_EQ(PonderEnabled, 1) << what;
    EXPECT_EQ(SwindleMode, 1) << what;
    EXPECT_EQ(RootMoveRestriction, 0) << what;
    EXPECT_EQ(AnnotatingFlag, 0) << what;
    EXPECT_EQ(BookFileHandle, book_) << what;
  }
  std::string dir_, output_;
  SearchBlock* saved_block_ = nullptr;
  FILE* saved_book_ = nullptr;
  FILE* book_ = nullptr;
  int saved_swindle_ = 1;
};

TEST_F(AnnotateCommand, MoveAllowingMateInOneIsAnnotated) {
  const std::string can =
      Annotate("annotate", "[White \"A\"]\n[Black \"B\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n", "w 2 0.5 10", ".can");
  // The 3 in front of the colon is the depth set by "sd 3" in SetUp. White's second move allows
  // mate at once, so its score lies far more than the margin of 0.5 below the best move and the
  // comment is written.
  EXPECT_NE(can.find("  2.      g4\n                ({3:-Mat01}  2. g4 Qh4# $19)\n"), std::string::npos) << can;
  // Black's reply starts its own numbered line after the broken one.
  EXPECT_NE(can.find("  2.     ...    Qh4#\n"), std::string::npos) << can;
  EXPECT_EQ(CountOccurrences(can, "({3:"), 2) << "the played line and the better one\n" << can;
  EXPECT_NE(output_.find("White(2): g4\n"), std::string::npos);
}

TEST_F(AnnotateCommand, EveryWayOutRestoresTheUserSettings) {
  const std::string game = "[White \"Anna\"]\n[Black \"Bert\"]\n\n1. e4 e5 *\n";
  const std::string kept = "an earlier output\n";
  struct Case {
    const char* arguments;
    const char* message;
    int games;  // annotated; -1: the file is not touched
  };
  // The two refusals differ in their effect on the output. A bad color is rejected with the
  // earlier file intact, while an unknown player is noticed only after the output was begun, so a
  // complete document with zero games replaces it.
  const Case cases[] = {
      {"w 1 0.5 10", nullptr, 1},
      {"x 1 0.5 10", "invalid color specification, retry\n", -1},
      // No game names the player: a document without games.
      {"Carl 1 0.5 10", "Player name doesn't match any PGN name tag, retry\n", 0},
  };
  for (const Case& c : cases) {
    // Written anew for each case, so that text left by the case before cannot be taken for the
    // result of this one.
    WriteTextFile(dir_ + "/games.pgn.tex", kept);
    const std::string tex = Annotate("annotatet", game, c.arguments, ".tex");
    ExpectUserSettings(c.arguments);
    // Checks both directions: a message must appear when the case expects it and must be absent
    // otherwise. For the first case message is null, and the && stops before strstr would read it.
    for (const char* message : {"invalid color", "Player name"})
      EXPECT_EQ(output_.find(message) != std::string::npos, c.message && strstr(c.message, message)) << output_;
    if (c.message) {
      EXPECT_NE(output_.find(c.message), std::string::npos) << output_;
    }
    if (c.games < 0) {
      EXPECT_EQ(tex, kept) << c.arguments;
      // No move prompt in the output shows that the command gave up before it played through any
      // game.
      EXPECT_EQ(output_.find("White(1)"), std::string::npos) << output_;
      continue;
    }
    EXPECT_EQ(CountOccurrences(tex, "\\begin{mainline}"), c.games) << c.arguments;
    EXPECT_EQ(CountOccurrences(tex, "\\end{mainline}"), c.games) << c.arguments;
    EXPECT_EQ(CountOccurrences(tex, "\\begin{flushright}"), c.games) << c.arguments;
    EXPECT_EQ(CountOccurrences(tex, "\\end{document}"), 1) << c.arguments;
  }
}

TEST_F(AnnotateCommand, MoveRangesIncludingUpToTheFirstAnnotatedMove) {
  // A negative margin annotates every searched move, so each board table
  // marks one analysed move.
  const std::string games =
      "[Round \"1\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *\n\n[Round \"2\"]\n\n1. d4 d5 2. c4 e6 3. Nc3 Nf6 *\n";
  struct Case {
    const char* range;
    int tables;  // over both games
  };
  // Each game has three moves by White. "2" runs from move 2 to the end, so moves 2 and 3 in two
  // games give 4 tables. "1-b" stops after the first annotated move, one for each game. "4" begins
  // after the last move and gives none.
  const Case cases[] = {{"1-b", 2}, {"3-b", 2}, {"2", 4}, {"1-2", 4}, {"2-2", 2}, {"4", 0}};
  for (const Case& c : cases) {
    const std::string html = Annotate("annotateh", games, std::string("w ") + c.range + " -1 10", ".html");
    EXPECT_EQ(CountOccurrences(html, "<TABLE"), c.tables) << c.range;
  }
}

TEST_F(AnnotateCommand, SuggestionOfAMoveNotAnalysedKeepsTheUsersDepth) {
  // Move 1 lies outside the range: no best-move search gave a depth.
  const std::string can = Annotate("annotate", "1. e4 (1. d4 d5) e5 *\n", "w 5 0.5 10", ".can");
  // The range starts at move 5, so the played moves are not searched and only the variation is.
  // The depth 3 in the text can then come only from the user's "sd 3".
  EXPECT_NE(can.find("                ({suggested 3:"), std::string::npos) << can;
  EXPECT_NE(can.find("} d4 "), std::string::npos) << can;
}

// A variation and a comment touching the moves around them: every move is
// read, and each group's first move is still searched as its suggestion.
TEST_F(AnnotateCommand, SuggestionsTouchingTheMovesAreSearched) {
  // There are no blanks between the moves and the brackets, so each bracket has to end the move
  // before it and let the next one begin. With the range starting at move 5, the comments that
  // appear come from the suggestions d4 and Nc3 alone.
  const std::string can = Annotate("annotate", "1. e4(1. d4 d5)e5 2. Nf3{2. Nc3 is fine}Nc6 *\n", "w 5 0.5 10", ".can");
  EXPECT_NE(can.find("  1.      e4\n                ({suggested 3:"), std::string::npos) << can;
  EXPECT_NE(can.find("} d4 "), std::string::npos) << can;
  EXPECT_NE(can.find("  1.     ...      e5\n  2.     Nf3\n                ({suggested 3:"), std::string::npos) << can;
  EXPECT_NE(can.find("} Nc3 "), std::string::npos) << can;
  EXPECT_NE(can.find("  2.     ...     Nc6\n"), std::string::npos) << can;
}

TEST_F(AnnotateCommand, EachGameStartsFromItsOwnPositionAndTags) {
  // The FEN has Black to move, so the first move read must be taken as Black's. The range starts
  // at move 9, which keeps annotations out and lets the move lines be compared exactly.
  const std::string games =
      "[White \"One\"]\n[Black \"Two\"]\n[Result \"1-0\"]\n[FEN \"4k3/8/8/8/8/8/4P3/R3K3 b Q - 0 1\"]\n\n"
      "1... Kd7 2. Ra7+ Kc6 1-0\n\n"
      "1. e4 e5 *\n";  // after a result the next game may come without tags
  const std::string can = Annotate("annotate", games, "b 9 0.5 10", ".can");
  EXPECT_NE(can.find("[Result \"1-0\"]\n[FEN \"4k3/8/8/8/8/8/4P3/R3K3 b Q - 0 1\"]\n[SetUp \"1\"]\n"),
            std::string::npos)
      << can;
  EXPECT_NE(can.find("  1.     ...     Kd7\n  2.    Ra7+     Kc6\n"), std::string::npos) << can;
  // The second game has no tags: unknown names, no FEN, the normal start.
  const size_t second = can.find("[Event", 1);
  // The search from position 1 passes over the header at the very start of the text. The checks
  // below search from here on, so the tags of the first game cannot satisfy them, and a FEN
  // carried over into the second game would be found.
  ASSERT_NE(second, std::string::npos) << can;
  EXPECT_NE(can.find("[White \"?\"]", second), std::string::npos) << can;
  EXPECT_NE(can.find("[Result \"*\"]", second), std::string::npos) << can;
  EXPECT_EQ(can.find("[FEN", second), std::string::npos) << can;
  EXPECT_NE(can.find("  1.      e4      e5\n", second), std::string::npos) << can;
}

TEST_F(AnnotateCommand, ArgumentsOutOfRangeAreClamped) {
  const std::string game = "[White \"Anna\"]\n\n1. e4 e5 *\n";
  struct Case {
    const char* arguments;
    const char* header;  // a line of the game header
    int annotated;       // 1 yes, 0 no, -1 either; a negative margin annotates each searched move
  };
  // The header line shows the value after clamping: 0 seconds becomes 0.01. A margin of 1e300 is
  // held at the largest one, printed as +infnty, and no move can fall that far behind, so nothing
  // is annotated. For "nan" only the time and the restored settings are checked.
  const Case cases[] = {
      // 0 seconds would be no fixed time at all; 0 best moves no comparison.
      {"w 1 -1 0 0", "{search time limit is 0.01}\n", 1},
      {"w 1 -1 0.5 -500", "{search time limit is 0.50}\n", 1},
      {"w 1 1e300 1e300 1", "{using a scoring margin of +infnty pawns.}\n", 0},
      {"w 1 nan nan 1", "{search time limit is 0.01}\n", -1},
  };
  for (const Case& c : cases) {
    const std::string can = Annotate("annotate", game, c.arguments, ".can");
    EXPECT_NE(can.find(c.header), std::string::npos) << c.arguments << "\n" << can;
    if (c.annotated >= 0) {
      EXPECT_EQ(can.find("                ({3:") != std::string::npos, c.annotated == 1) << c.arguments << "\n" << can;
    }
    ExpectUserSettings(c.arguments);
  }
}

TEST_F(AnnotateCommand, MissingInputFileIsReported) {
  output_ = Command("annotate " + dir_ + "/none.pgn w 1 0.5 1");
  EXPECT_NE(output_.find("unable to open " + dir_ + "/none.pgn for input\n"), std::string::npos) << output_;
  // access gives a nonzero result when the file does not exist, so a failed open of the input must
  // not leave an empty output behind.
  EXPECT_NE(access((dir_ + "/none.pgn.can").c_str(), F_OK), 0) << "nothing written";
  ExpectUserSettings("missing file");
}

TEST(AnnotateProgram, FewerThanFiveArgumentsPrintTheUsageLine) {
  // Four arguments follow the command, and the search time is the one left out.
  const EngineRun run = RunEngine("annotate x w 1 0.5\nquit\n");
  EXPECT_NE(run.output.find("usage: annotate <file> <color> <moves> <margin> <time> [nmoves]\n"), std::string::npos)
      << run.output;
}

// The three outputs of the fixture, made once by the program itself.
class AnnotatedFixture : public ::testing::Test {
 protected:
  // Runs once for all tests of the fixture, which is why the directory and the run are static. The
  // tests share these files and should add to the directory rather than change the outputs.
  static void SetUpTestSuite() {
    dir_ = MakeTempDirectory();
    // The inputs are copied because the annotator writes its output beside the input file; this
    // keeps the test data directory unchanged.
    for (const char* name : {"annotate_games.pgn", "annotate_moves_first.pgn"})
      WriteTextFile(dir_ + "/" + name, ReadTextFile(std::string(VORLAN_TEST_DATA) + "/" + name));
    const auto start = std::chrono::steady_clock::now();
    std::string script;
    // The same input serves three commands because each one adds its own extension. These searches
    // run on the real clock for 0.05 seconds, so their results can differ between machines; the
    // tests look at structure, tags and main lines, not at particular evaluations.
    for (const char* command : {"annotate", "annotateh", "annotatet"})
      script += std::string(command) + " " + dir_ + "/annotate_games.pgn bw 1 0.5 0.05\n";
    script += "annotate " + dir_ + "/annotate_moves_first.pgn bw 1 0.5 0.05\nquit\n";
    run_ = RunEngine(script);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("annotating the fixture three ways took %.2f s\n", seconds);
  }
  static std::string Output(const char* name) { return dir_ + "/" + name; }
  static std::string dir_;
  static EngineRun run_;
};
std::string AnnotatedFixture::dir_;
EngineRun AnnotatedFixture::run_;

TEST_F(AnnotatedFixture, PgnIsAcceptedAndKeepsEveryMainLine) {
  const std::string judge = ToolPath("pgn-extract");
  if (judge.empty()) GTEST_SKIP() << "pgn-extract is not installed (Debian package pgn-extract)";
  for (const char* source : {"annotate_games.pgn", "annotate_moves_first.pgn"}) {
    const std::string can = Output(source) + ".can";
    int status;
    // The games themselves go to /dev/null, so whatever is left in the captured text is a
    // complaint about the file.
    EXPECT_EQ(RunTool(judge + " -s " + can + " -o /dev/null", &status), "") << ReadTextFile(can);
    EXPECT_EQ(status, 0);
    // These options drop comments, glyphs, variations and tags. What remains is the bare main
    // line, so the annotated file and its source must give identical text.
    const std::string lines = " -s -C -N -V --notags ";
    const std::string annotated = RunTool(judge + lines + can, &status);
    const std::string original = RunTool(judge + lines + Output(source), &status);
    EXPECT_EQ(annotated, original) << ReadTextFile(can);
    // Guards the comparison above: two empty results would be equal as well.
    EXPECT_NE(original.find("1. "), std::string::npos) << original;
  }
  const std::string can = ReadTextFile(Output("annotate_games.pgn.can"));
  // The PGN output keeps the backslash doubled, as PGN escapes it inside a tag. The HTML and LaTeX
  // tests expect a single one, so there the tag value is decoded before it is escaped for the
  // page.
  EXPECT_NE(can.find("[Event \"Tags & <odd> # 100% a_b \\\\ x|y $5 ~^\"]"), std::string::npos) << can;
  EXPECT_EQ(CountOccurrences(can, "[Annotator \"Vorlan v"), 3);
  EXPECT_NE(ReadTextFile(Output("annotate_moves_first.pgn.can")).find("  1.      d4      d5\n"), std::string::npos);
}

TEST_F(AnnotatedFixture, HtmlIsValidWithOneFrameAndKnownImages) {
  const std::string html = ReadTextFile(Output("annotate_games.pgn.html"));
  EXPECT_EQ(CountOccurrences(html, "<HTML>"), 1);
  EXPECT_EQ(CountOccurrences(html, "</BODY>\n</HTML>\n"), 1);
  EXPECT_EQ(html.size() - html.rfind("</HTML>\n"), strlen("</HTML>\n")) << "nothing after the end of the page";
  EXPECT_NE(html.find("[Event \"Tags &amp; &lt;odd&gt; # 100% a_b \\ x|y $5 ~^\"]<br>"), std::string::npos) << html;
  EXPECT_NE(html.find("[White \"Gamma &amp; Co\"]<br>"), std::string::npos);
  const std::string bitmaps = std::string(VORLAN_TEST_DATA) + "/../../bitmaps/";
  std::set<std::string> names;
  const std::string source = "SRC=\"bitmaps/";
  // Collects the names between the directory prefix and the closing quote. The set holds each
  // image once, however many board squares use it.
  for (size_t at = html.find(source); at != std::string::npos; at = html.find(source, at + 1)) {
    const size_t start = at + source.size();
    names.insert(html.substr(start, html.find('"', start) - start));
  }
  // Without this, a change in how the page writes its image links would leave the set empty and
  // the file check below would pass without testing anything.
  EXPECT_GT(names.size(), 10u);
  for (const std::string& name : names) EXPECT_EQ(access((bitmaps + name).c_str(), R_OK), 0) << name;

  ExpectTidyFindsOnlyMissingSummaries(Output("annotate_games.pgn.html"));
}

TEST_F(AnnotatedFixture, LatexTypesetsEveryGame) {
  const std::string tex = ReadTextFile(Output("annotate_games.pgn.tex"));
  EXPECT_EQ(CountOccurrences(tex, "\\documentclass"), 1);
  EXPECT_EQ(CountOccurrences(tex, "\\begin{mainline}"), 3);
  EXPECT_EQ(CountOccurrences(tex, "\\end{mainline}"), 3);
  EXPECT_EQ(CountOccurrences(tex, "\\end{document}"), 1);
  EXPECT_NE(tex.find("{\\small Tags \\& \\textless{}odd\\textgreater{} \\# 100\\% a\\_b \\textbackslash{} "
                     "x\\textbar{}y \\$5 \\textasciitilde{}\\textasciicircum{}, Round: 2}\\\\"),
            std::string::npos)
      << tex;
  ExpectChessTextPrintsColonsAndStars(tex);
  const std::string latex = ToolPath("pdflatex");
  if (latex.empty())
    GTEST_SKIP() << "pdflatex is not installed (Debian packages texlive-latex-base, texlive-games, "
                    "texlive-fonts-recommended, texlive-latex-extra)";
  int status;
  // Uncompressed, so that the page text can be searched.
  const std::string log = RunTool("cd " + dir_ +
                                      " && pdflatex -interaction=nonstopmode -jobname=games "
                                      "'\\pdfcompresslevel=0\\pdfobjcompresslevel=0\\input{annotate_games.pgn.tex}'",
                                  &status);
  // In a chain joined by && the status is that of the last command run, here pdflatex. Its
  // nonstopmode never waits for input at an error but still ends with a nonzero status.
  EXPECT_EQ(status, 0) << log;
  const std::string pdf = ReadTextFile(dir_ + "/games.pdf");
  // A clean exit alone does not show that the games reached the page, so the round number of each
  // game is looked up in the page text. The name games.pdf comes from -jobname.
  for (const char* round : {"1", "2", "3"}) EXPECT_TRUE(PageTextHasRound(pdf, round)) << "game of round " << round;
  RunTool("cd " + dir_ + " && pdflatex -interaction=nonstopmode annotate_games.pgn.tex", &status);
  EXPECT_EQ(status, 0) << "typeset as written";
}

// Three games, the player in the second only (as Black); every searched move
// annotated, each search ended by the depth limit.
class AnnotatedForOnePlayer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = MakeTempDirectory();
    WriteTextFile(Output(""), ReadTextFile(std::string(VORLAN_TEST_DATA) + "/annotate_player.pgn"));
    // The depth limit of 2 has to come before the annotate commands. With 30 seconds allowed for a
    // move, the depth ends the search, so the comments start with a predictable "{2:".
    std::string script = "sd 2\n";
    for (const char* command : {"annotate", "annotateh", "annotatet"})
      script += std::string(command) + " " + Output("") + " Karla 1 -1 30\n";
    run_ = RunEngine(script + "quit\n");
  }
  // An empty extension names the input copy itself. The path is built from dir_, so dir_ must be
  // set before the first call.
  static std::string Output(const char* extension) { return dir_ + "/annotate_player.pgn" + extension; }
  static std::string dir_;
  static EngineRun run_;
};
std::string AnnotatedForOnePlayer::dir_;
EngineRun AnnotatedForOnePlayer::run_;

TEST_F(AnnotatedForOnePlayer, OnlyTheGameOfThePlayerIsSearched) {
  EXPECT_EQ(run_.output.find("Player name doesn't match"), std::string::npos) << run_.output;
  // Black's moves of game 2, once per output kind; the other games unread.
  EXPECT_EQ(CountOccurrences(run_.output, "Black(2): e6\n"), 3) << run_.output;
  // The player's game holds one suggestion, and the three output kinds each search it once.
  EXPECT_EQ(CountOccurrences(run_.output, "Searching only the move suggested."), 3) << run_.output;
  // These moves belong to the other two games. The last text includes the prompt, so an e4 that
  // merely occurs in some printed analysis does not count.
  for (const char* other : {"Bb5", "Qh4", "White(1): e4"})
    EXPECT_EQ(run_.output.find(other), std::string::npos) << other;
}

TEST_F(AnnotatedForOnePlayer, PgnHoldsTheOneGame) {
  const std::string can = ReadTextFile(Output(".can"));
  EXPECT_EQ(CountOccurrences(can, "[Annotator \"Vorlan v"), 1) << can;
  EXPECT_EQ(CountOccurrences(can, "[Round \"2\"]\n"), 1) << can;
  // Together with the line above, this shows that the one round tag in the file is that of game 2;
  // a header left over from a skipped game would raise the count.
  EXPECT_EQ(CountOccurrences(can, "[Round"), 1) << can;
  EXPECT_NE(can.find("{annotating for player Karla}\n"), std::string::npos) << can;
  EXPECT_NE(can.find("  3.     Nc3\n       * \n"), std::string::npos) << can;
  const std::string judge = ToolPath("pgn-extract");
  if (judge.empty()) GTEST_SKIP() << "pgn-extract is not installed (Debian package pgn-extract)";
  int status;
  EXPECT_EQ(RunTool(judge + " -s " + Output(".can") + " -o /dev/null", &status), "") << can;
  EXPECT_EQ(status, 0);
  // The game ends on White's third move with no result, so the main line closes with "*" and has
  // no reply by Black.
  EXPECT_EQ(RunTool(judge + " -s -C -N -V --notags " + Output(".can"), &status), "1. d4 d5 2. c4 e6 3. Nc3 *\n\n");
}

TEST_F(AnnotatedForOnePlayer, HtmlHoldsTheOneGameAndEnds) {
  const std::string html = ReadTextFile(Output(".html"));
  EXPECT_EQ(CountOccurrences(html, "<HTML>"), 1);
  EXPECT_EQ(CountOccurrences(html, "[Annotator \"Vorlan v"), 1) << html;
  EXPECT_EQ(CountOccurrences(html, "[Round \"2\"]<br>\n"), 1) << html;
  EXPECT_EQ(CountOccurrences(html, "[Round"), 1) << html;
  EXPECT_EQ(CountOccurrences(html, "</BODY>\n</HTML>\n"), 1);
  EXPECT_EQ(html.size() - html.rfind("</HTML>\n"), strlen("</HTML>\n")) << "nothing after the end of the page";
  ExpectTidyFindsOnlyMissingSummaries(Output(".html"));
}

TEST_F(AnnotatedForOnePlayer, LatexHoldsTheOneGameAndPrintsItsComments) {
  const std::string tex = ReadTextFile(Output(".tex"));
  EXPECT_EQ(CountOccurrences(tex, "Round"), 1) << tex;
  EXPECT_NE(tex.find("{\\small Club evening, Round: 2}"), std::string::npos) << tex;
  // The second text includes the argument of the environment: the result "*" is written there with
  // \string as well, not only at the end of the moves.
  for (const char* once :
       {"\\documentclass", "\\begin{mainline}{\\string*}", "\\end{mainline}", "\\begin{flushright}", "\\end{document}"})
    EXPECT_EQ(CountOccurrences(tex, once), 1) << once << "\n" << tex;
  EXPECT_EQ(tex.size() - tex.rfind("\\end{document}\n"), strlen("\\end{document}\n")) << tex;
  // The comments and the unfinished game's result as the PGN has them.
  EXPECT_NE(tex.find("   \\begin{variation}\\{2\\string:"), std::string::npos) << tex;
  EXPECT_NE(tex.find("                (\\{suggested 2\\string:"), std::string::npos) << tex;
  EXPECT_NE(tex.find("  3.     Nc3\n       \\string* \\\\\n"), std::string::npos) << tex;
  ExpectChessTextPrintsColonsAndStars(tex);
  const std::string latex = ToolPath("pdflatex");
  if (latex.empty())
    GTEST_SKIP() << "pdflatex is not installed (Debian packages texlive-latex-base, texlive-games, "
                    "texlive-fonts-recommended, texlive-latex-extra)";
  int status;
  const std::string log =
      RunTool("cd " + dir_ + " && pdflatex -interaction=nonstopmode annotate_player.pgn.tex", &status);
  EXPECT_EQ(status, 0) << log;
}

TEST_F(AnnotatedFixture, PageShowsInABrowser) {
  std::string browser = ToolPath("chromium");
  if (browser.empty()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
  int status;
  // The page refers to its images by the relative path bitmaps/, so the directory has to lie
  // beside the HTML file before the browser opens it.
  RunTool("cp -r " + std::string(VORLAN_TEST_DATA) + "/../../bitmaps " + dir_, &status);
  const std::string shot = dir_ + "/page.png";
  RunTool(browser + " --headless --no-sandbox --disable-gpu --screenshot=" + shot + " --window-size=800,2400 file://" +
              Output("annotate_games.pgn.html"),
          &status);
  // The size only shows that a picture was written; whether the page looks right is left to the
  // person who opens it.
  EXPECT_GT(ReadTextFile(shot).size(), 1000u) << "screenshot for a person to look at: " << shot;
  printf("page screenshot: %s\n", shot.c_str());
}

}  // namespace
