// Test suites, the evaluation symmetry test and the benchmark, run in the
// engine program as a user would run them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "control/control_test_support.h"
#include "control/position_save.h"
#include "control/test_suite.h"
#include "test_support.h"

namespace {

// A file that lives as long as the object.
class TempFile {
 public:
  explicit TempFile(const std::string& text) {
    char name[] = "/tmp/vorlan_suite_XXXXXX";
    const int fd = mkstemp(name);
    path_ = name;
    FILE* f = fdopen(fd, "w");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  ~TempFile() { remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// The number after a summary label, or -1.
long long SummaryValue(const std::string& output, const std::string& label) {
  const size_t at = output.find(label);
  if (at == std::string::npos) return -1;
  return atoll(output.c_str() + at + label.size());
}

const char kMateInOne[] = "6k1/5ppp/8/8/8/8/8/R5K1 w - -";  // Ra8 mates

TEST(TestSuiteTest, CommandFormatFile) {
  const TempFile file(std::string("title back rank mate\nsetboard ") + kMateInOne +
                      "\nsd 8\nsolution Ra8\nend\nsolution Rb1\n");
  const EngineRun run = RunEngine("test " + file.path() + "\nquit\n");
  EXPECT_EQ(run.status, 0);
  const std::string& out = run.output;
  const std::string rule(70, '=');
  const std::string box = rule + "\n! back rank mate " + std::string(67 - 15, ' ') + "!\n" + rule + "\n";
  EXPECT_NE(out.find(box), std::string::npos) << out;
  EXPECT_NE(out.find("search depth set to 8.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("solution 1. Ra8#  \n"), std::string::npos) << out;
  EXPECT_EQ(CountOf(out, "----------------------> solution "), 1) << "nothing after \"end\" is read";
  EXPECT_NE(out.find("----------------------> solution correct (1/1).\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n\n\ntest results summary:\n\ntotal positions searched..........           1\n"
                     "number right......................           1\nnumber wrong......................           0\n"
                     "percentage right..................         100\npercentage wrong..................           0\n"
                     "total nodes searched.............."),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("average search depth.............."), std::string::npos);
  EXPECT_NE(out.find("nodes per second.................."), std::string::npos);
  EXPECT_NE(out.find("total time........................"), std::string::npos);
}

// Marks on solution moves: "?" makes the line moves to avoid, "!" best
// moves again; the last mark decides.
TEST(TestSuiteTest, SolutionMarks) {
  struct MarkCase {
    const char* solution;
    const char* listed;
    bool correct;
  };
  const MarkCase cases[] = {
      {"Ra8? Rb1?", "solution 1. Ra8#? 2. Rb1? \n", false},  // the search plays the mate it was told to avoid
      {"Rb1? Rc1?", "solution 1. Rb1? 2. Rc1? \n", true},
      {"Ra8? Rb1!", "solution 1. Ra8#? 2. Rb1  \n", true},  // best moves after all: Ra8 is one
      {"Rb1 Zz9 Ra8", "2. Ra8#  \n", true},                 // a word that is no move is left out
      {"Zz9", "solution ", false},                          // nothing legal to find
  };
  std::string text = "title marks\n";
  for (const MarkCase& c : cases)
    text += std::string("setboard ") + kMateInOne + "\nsd 4\nsolution " + c.solution + "\n";
  const TempFile file(text);
  const EngineRun run = RunEngine("test " + file.path() + "\n");
  EXPECT_EQ(run.status, 0);
  size_t at = 0;
  int right = 0, done = 0;
  for (const MarkCase& c : cases) {
    at = run.output.find(c.listed, at);
    ASSERT_NE(at, std::string::npos) << c.solution << "\n" << run.output;
    done++;
    if (c.correct) right++;
    char verdict[96];
    snprintf(verdict, sizeof(verdict), "----------------------> solution %s (%d/%d).\n",
             c.correct ? "correct" : "incorrect", right, done);
    at = run.output.find(verdict, at);
    EXPECT_NE(at, std::string::npos) << c.solution << "\n" << run.output;
    if (at == std::string::npos) break;
  }
  // 3 right of 5: the percentages are truncated.
  EXPECT_EQ(SummaryValue(run.output, "percentage right.................."), 60);
  EXPECT_EQ(SummaryValue(run.output, "percentage wrong.................."), 40);
}

TEST(TestSuiteTest, EpdFileLines) {
  const std::string mate = kMateInOne;
  const std::string epd = mate + " bm Ra8; id \"mate.1\";\n" +
                          // No solution field: reported and skipped.
                          mate + " id \"broken\";\n" +
                          // Operations before the solution are no part of the position.
                          mate + " hmvc 12; bm Ra8; id \"ops\";\n" +
                          // Moves to avoid.
                          mate + " am Ra8; id \"avoid\";\n" +
                          // An id without quotes: its word is the title.
                          mate + " bm Ra8; id plain;\n" +
                          // Twelve solution moves: only ten are kept, so the mate listed last is ignored.
                          mate + " bm Rb1 Rc1 Rd1 Re1 Rf1 Ra2 Ra3 Ra4 Ra5 Ra6 Ra7 Ra8; id \"many\";\n";
  const TempFile file(epd);
  const EngineRun run = RunEngine("sd 4\ntest " + file.path() + "\n");
  EXPECT_EQ(run.status, 0);
  const std::string& out = run.output;
  const std::string rule(70, '=');
  for (const char* title : {"mate.1", "ops", "avoid", "plain", "many"}) {
    const std::string box =
        rule + "\n! " + title + " " + std::string(66 - std::string(title).size(), ' ') + "!\n" + rule + "\n";
    EXPECT_NE(out.find(box), std::string::npos) << title << "\n" << out;
  }
  EXPECT_NE(out.find("Error am/bm field missing, input string follows\n" + mate + " id \"broken\";\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("solution 1. Ra8#? \n"), std::string::npos) << out;
  EXPECT_NE(
      out.find("10. Ra6  (more than 10 solution moves, Ra7 ignored) (more than 10 solution moves, Ra8 ignored) \n"),
      std::string::npos)
      << out;
  EXPECT_EQ(out.find("11. "), std::string::npos) << out;
  EXPECT_EQ(out.find("bad string"), std::string::npos) << out;
  EXPECT_NE(out.find("----------------------> solution correct (1/1).\n"), std::string::npos) << out;
  EXPECT_NE(out.find("----------------------> solution correct (2/2).\n"), std::string::npos) << out;
  EXPECT_NE(out.find("----------------------> solution incorrect (2/3).\n"), std::string::npos) << out;
  EXPECT_NE(out.find("----------------------> solution correct (3/4).\n"), std::string::npos) << out;
  EXPECT_NE(out.find("----------------------> solution incorrect (3/5).\n"), std::string::npos) << out;
  EXPECT_EQ(SummaryValue(out, "total positions searched.........."), 5);
}

// With an exit count the search ends once its best move has solved the
// position for that many iterations in a row, long before its time is up.
TEST(TestSuiteTest, ExitCountEndsSearchEarly) {
  // White wins a loose queen; no mate score ends the search by itself.
  const TempFile file("r3k3/pp3ppp/8/3q4/8/8/PP3PPP/3RK3 w - - bm Rxd5; id \"queen\";\n");
  const EngineRun run = RunEngine("st 10\ntest " + file.path() + " 2\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("----------------------> solution correct (1/1).\n"), std::string::npos) << run.output;
  const size_t at = run.output.find("total time........................");
  ASSERT_NE(at, std::string::npos) << run.output;
  // Under a minute the clock shows seconds.
  const double seconds = atof(run.output.c_str() + at + 34);
  EXPECT_LT(seconds, 5.0) << run.output;
  EXPECT_NE(run.output.substr(at, 50).find('.'), std::string::npos) << run.output;
}

TEST(TestSuiteTest, MissingFileAndUsage) {
  const EngineRun run = RunEngine("test /nonexistent/suite.epd\nevtest /nonexistent/x.epd\ntest\nevtest\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("file /nonexistent/suite.epd does not exist.\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("file /nonexistent/x.epd does not exist.\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("usage:  test <filename> [exitcnt]\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("usage:  evtest <filename>\n"), std::string::npos) << run.output;
}

// A directory is refused by name, for every command that reads test files.
TEST(TestSuiteTest, DirectoryAsFile) {
  const EngineRun run = RunEngine("test /tmp\nevtest /tmp\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(CountOf(run.output, "/tmp is a directory, not a file.\n"), 2) << run.output;
}

// A test file may not start another test file (it could be itself).
TEST(TestSuiteTest, TestFileCannotRunTestFile) {
  TempFile inner("");
  const std::string path = inner.path();
  FILE* f = fopen(path.c_str(), "w");
  fprintf(f, "title loop\ntest %s\nend\n", path.c_str());
  fclose(f);
  const EngineRun run = RunEngine("test " + path + "\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(CountOf(run.output, "! loop "), 1) << run.output;
  EXPECT_NE(run.output.find("ERROR, a test file cannot run another test file\n"), std::string::npos) << run.output;
}

// After a test run further commands come from standard input, also when the
// test was started from an input file (whose remaining lines are dropped).
TEST(TestSuiteTest, InputReturnsToConsole) {
  const TempFile suite(std::string(kMateInOne) + " bm Ra8;\n");
  const TempFile script("sd 3\ntest " + suite.path() + "\nsd 7\n");
  const EngineRun run = RunEngine("input " + script.path() + "\nsd 5\n");
  EXPECT_EQ(run.status, 0);
  if (run.output.find("input: command not available yet") != std::string::npos) GTEST_SKIP() << "no input command";
  EXPECT_NE(run.output.find("search depth set to 5.\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("search depth set to 7.\n"), std::string::npos) << run.output;
}

TEST(TestSuiteTest, ReadTestFileLineCutsAndCleans) {
  const std::string long_line(5000, 'x');
  FILE* f = StreamWithText("a\rb;c\r\n" + long_line + "\nlast");
  char buffer[kInputBufferSize];
  ASSERT_EQ(ReadTestFileLine(f, buffer), 1);
  EXPECT_STREQ(buffer, "a b;c ");
  ASSERT_EQ(ReadTestFileLine(f, buffer), 1);
  EXPECT_EQ(std::string(buffer), std::string(kMaxLineLength, 'x'));
  ASSERT_EQ(ReadTestFileLine(f, buffer), 1);
  EXPECT_STREQ(buffer, "last");
  EXPECT_EQ(ReadTestFileLine(f, buffer), 0);
  fclose(f);
}

// A NUL byte reads as a blank, as on the console, and the next line is kept.
TEST(TestSuiteTest, ReadTestFileLineTakesNulAsBlank) {
  FILE* f = StreamWithText(std::string("a\0\nb\nc\n", 7) + std::string("x\0y\0\0", 5));
  char buffer[kInputBufferSize];
  for (const char* expected : {"a ", "b", "c", "x y  "}) {
    ASSERT_EQ(ReadTestFileLine(f, buffer), 1) << expected;
    EXPECT_STREQ(buffer, expected);
  }
  EXPECT_EQ(ReadTestFileLine(f, buffer), 0);
  fclose(f);
}

// A NUL in the first EPD line loses no position.
TEST(TestSuiteTest, NulInEpdLine) {
  const std::string mate = kMateInOne;
  const TempFile file(mate + " bm Ra8; id \"first\";" + std::string(1, '\0') + "\n" + mate +
                      " bm Ra8; id \"second\";\n");
  const EngineRun run = RunEngine("sd 3\ntest " + file.path() + "\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("! first "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("! second "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("----------------------> solution correct (2/2).\n"), std::string::npos) << run.output;
}

// Positions from random play, written as EPD lines with ids.
std::string RandomPlayEpd(int count, unsigned seed) {
  SearchBlock* tree = TestBlock();
  std::mt19937 random(seed);
  std::string text;
  int made = 0;
  while (made < count) {
    int side = SetupFen(tree, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    for (int ply = 0; ply < 100 && made < count; ply++) {
      MoveCode moves[256];
      const int n = GenerateLegalMoves(tree, 0, side, moves);
      if (n == 0) break;
      MoveCode move = moves[random() % n];
      // Captures are favoured so that the games reach endings as well.
      for (int i = 0; i < n; i++)
        if (MoveCaptured(moves[i]) && random() % 3 == 0) move = moves[i];
      PlayMove(tree, 0, move, side);
      tree->ply_state[0] = tree->ply_state[1];
      tree->rep_index[0] = tree->rep_index[1] = 0;
      side = 1 - side;
      char fen[256];
      FormatPositionFen(tree, side, fen, sizeof(fen));
      text += std::string(fen) + " bm x; id \"random." + std::to_string(++made) + "\";\n";
      if (tree->position.TotalAllPieces <= 3) break;
    }
  }
  return text;
}

TEST(EvalSymmetryTest, RandomPlayShowsNoAsymmetry) {
  const TempFile file(RandomPlayEpd(400, 20240611));
  const EngineRun run = RunEngine("evtest " + file.path() + "\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.find("FEN = "), std::string::npos) << run.output.substr(0, 4000);
  EXPECT_EQ(run.output.find("(flop)"), std::string::npos);
  EXPECT_EQ(run.output.find("does not exist"), std::string::npos);
  EXPECT_EQ(run.output.find("Illegal position"), std::string::npos) << run.output.substr(0, 4000);
}

// The benchmark's node total with one thread, recorded from a run of the
// 64-bit build; every build and every run must repeat it.
constexpr unsigned long long kBenchNodeTotal = 114542553ull;

TEST(BenchTest, PrintsItsLinesAndRepeatsNodeTotalSlow) {
  const EngineRun run = RunEngine("smpmt 1\nbench\n");
  EXPECT_EQ(run.status, 0);
  const std::string& out = run.output;
  const size_t at = out.find("Running benchmark. . .\n......\nTotal nodes: ");
  ASSERT_NE(at, std::string::npos) << out;
  const unsigned long long nodes = strtoull(out.c_str() + at + 43, nullptr, 10);
  printf("bench node total: %llu\n", nodes);
  EXPECT_EQ(nodes, kBenchNodeTotal);
  EXPECT_NE(out.find("\nRaw nodes per second: ", at), std::string::npos) << out;
  EXPECT_NE(out.find("\nTotal elapsed time: ", at), std::string::npos) << out;
  // A new game follows: White to move at move 1.
  EXPECT_NE(out.find("White(1): ", at), std::string::npos) << out;
}

// Runs the engine on script under a time limit and keeps only the output
// lines that begin with one of prefixes: a whole suite's search lines are far
// too many to hold.
EngineRun RunEngineFiltered(const std::string& script, int seconds, const std::vector<std::string>& prefixes) {
  const TempFile file(script);
  const std::string command =
      "timeout " + std::to_string(seconds) + " " + VORLAN_ENGINE + " < " + file.path() + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  EngineRun run{"", -1};
  std::string line;
  char buffer[4096];
  auto keep = [&] {
    for (const auto& p : prefixes)
      if (line.compare(0, p.size(), p) == 0) {
        run.output += line;
        break;
      }
    line.clear();
  };
  while (fgets(buffer, sizeof(buffer), pipe)) {
    if (line.size() < 4096) line += buffer;
    if (strchr(buffer, '\n')) keep();
  }
  keep();
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(TestSuiteTest, WinAtChessSuiteSlow) {
  const EngineRun run = RunEngineFiltered(std::string("st 0.2\ntest ") + VORLAN_TEST_DATA + "/wac.epd\n", 1200,
                                          {"total positions", "number right", "-"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(SummaryValue(run.output, "total positions searched.........."), 300) << run.output;
  const long long right = SummaryValue(run.output, "number right......................");
  printf("WAC solved: %lld of 300\n", right);
  EXPECT_GE(right, 200);
}

}  // namespace
