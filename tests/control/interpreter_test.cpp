#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "control/clock_state.h"
#include "control/control_test_support.h"
#include "control/file_state.h"
#include "control/game_state.h"
#include "control/input.h"
#include "control/interpreter.h"
#include "control/loop_state.h"
#include "control/mode_state.h"
#include "control/setup.h"
#include "test_support.h"

namespace {

// The command numbers of the published table (1-125); the bare FEN test has none.
int CommandNumber(const CommandEntry* entry) {
  // 0 is free to mean "no match" because the numbering starts at 1.
  if (!entry) return 0;
  // The negative value keeps a FEN match distinct from both "no match" and the numbered commands.
  if (entry->match == CommandMatch::kBareFen) return -1;
  // The subtraction yields a row index only when entry points into CommandTable itself, so a
  // copied entry must not be passed in.
  const int row = static_cast<int>(entry - CommandTable);
  // The FEN test occupies a row but no number, so the offset changes there: row 100 is command 101
  // (setboard), and row 102 is command 102 (score). Inserting or moving a row ahead of it means
  // changing this constant and the matching formula in the prefix test.
  const int fen_row = 101;
  return row < fen_row ? row + 1 : row;
}

// One command word with the result for each length typed. For "mt" the list is {43, 63}: "m" alone
// goes to move, and only the second letter reaches command 63. The list must be as long as the
// word.
struct AbbreviationCase {
  int number;
  const char* word;
  std::vector<int> selected;  // command chosen by each leading part, 1 char up to the whole word; 0 = none
};

// Every command word, and what each of its leading parts selects.
const AbbreviationCase kAbbreviations[] = {
    {1, ".", {1}},
    {2, "accepted", {2, 2, 2, 2, 2, 2, 2, 2}},
    {3, "adaptive", {2, 3, 3, 3, 3, 3, 3, 3}},
    {4, "alarm", {2, 4, 4, 4, 4}},
    {5, "analyze", {2, 5, 5, 5, 5, 5, 5}},
    {6, "annotate", {2, 5, 6, 6, 6, 6, 6, 6}},
    {7, "annotateh", {2, 5, 6, 6, 6, 6, 6, 6, 7}},
    {8, "annotatet", {2, 5, 6, 6, 6, 6, 6, 6, 8}},
    {9, "ansi", {2, 5, 9, 9}},
    {10, "batch", {10, 10, 10, 10, 10}},
    {11, "beep", {10, 11, 11, 11}},
    {12, "bench", {10, 11, 12, 12, 12}},
    {13, "bk", {10, 13}},
    {14, "white", {120, 120, 120, 122, 14}},
    {15, "black", {10, 0, 0, 0, 15}},
    {16, "bogus", {10, 16, 16, 16, 16}},
    {17, "bookw", {10, 16, 76, 18, 17}},
    {18, "book", {10, 16, 76, 18}},
    {19, "create", {20, 0, 0, 0, 0, 0}},
    {20, "channel", {20, 20, 20, 20, 20, 20, 20}},
    {21, "cache", {20, 21, 21, 21, 21}},
    {22, "clock", {20, 22, 22, 22, 22}},
    {23, "computer", {20, 23, 23, 23, 23, 23, 23, 23}},
    {24, "display", {24, 24, 24, 24, 24, 24, 24}},
    {25, "debug", {24, 25, 25, 25, 25}},
    {26, "depth", {24, 25, 0, 0, 26}},
    {27, "draw", {24, 27, 27, 27}},
    {28, "easy", {28, 28, 28, 28}},
    {29, "echo", {28, 29, 29, 29}},
    {30, "title", {30, 30, 30, 30, 30}},
    {31, "edit", {28, 0, 31, 31}},
    {32, "egtb", {28, 32, 32, 32}},
    {33, "end", {28, 33, 33}},
    {34, "quit", {34, 34, 34, 34}},
    {35, "eot", {28, 35, 35}},
    {36, "evtest", {28, 36, 36, 36, 36, 36}},
    {37, "exit", {28, 37, 37, 37}},
    {38, "flag", {39, 39, 0, 38}},
    {39, "flip", {39, 39, 39, 39}},
    {40, "flop", {39, 39, 40, 40}},
    {41, "force", {39, 41, 41, 41, 41}},
    {42, "go", {42, 42}},
    {43, "move", {43, 43, 43, 43}},
    {44, "history", {44, 44, 44, 44, 44, 44, 44}},
    {45, "hard", {44, 45, 45, 45}},
    {46, "hash", {44, 45, 46, 46}},
    {47, "hashp", {44, 45, 46, 46, 47}},
    {48, "help", {44, 48, 48, 48}},
    {49, "hint", {44, 44, 0, 49}},
    {50, "ics", {50, 50, 50}},
    {51, "input", {50, 51, 51, 51, 51}},
    {52, "info", {50, 51, 52, 52}},
    {53, "kibitz", {53, 53, 53, 53, 53, 53}},
    {54, "learn", {54, 54, 54, 54, 54}},
    {55, "level", {54, 54, 55, 55, 55}},
    {56, "linelength", {54, 56, 56, 56, 56, 56, 56, 56, 56, 56}},
    {57, "list", {54, 56, 57, 57}},
    {58, "load", {54, 58, 58, 58}},
    {59, "log", {54, 58, 59}},
    {60, "smpgroup", {60, 60, 60, 60, 60, 60, 60, 60}},
    {61, "smpmin", {60, 60, 60, 61, 61, 61}},
    {62, "smpmt", {60, 60, 60, 61, 62}},
    {63, "mt", {43, 63}},
    {64, "smpnice", {60, 60, 60, 64, 64, 64, 64}},
    {65, "smproot", {60, 60, 60, 65, 65, 65, 65}},
    {66, "mn", {43, 66}},
    {67, "mode", {43, 43, 67, 67}},
    {68, "name", {68, 68, 68, 68}},
    {69, "new", {68, 69, 69}},
    {70, "noise", {68, 70, 70, 70, 70}},
    {71, "operator", {71, 71, 71, 71, 71, 71, 71, 71}},
    {72, "otime", {71, 72, 72, 72, 72}},
    {73, "output", {71, 73, 73, 73, 73, 73}},
    {74, "personality", {74, 74, 74, 74, 74, 74, 74, 74, 74, 74, 74}},
    {75, "logpath", {54, 58, 59, 75, 75, 75, 75}},
    {76, "bookpath", {10, 16, 76, 18, 76, 76, 76, 76}},
    {77, "tbpath", {30, 77, 77, 77, 77, 77}},
    {78, "perf", {74, 74, 74, 78}},
    {79, "perft", {74, 74, 74, 78, 79}},
    {80, "pgn", {74, 80, 80}},
    {81, "ping", {74, 0, 0, 81}},
    {82, "playother", {74, 0, 0, 0, 0, 0, 0, 0, 82}},
    {83, "ponder", {74, 83, 83, 83, 83, 83}},
    {84, "post", {74, 83, 0, 84}},
    {85, "nopost", {68, 70, 0, 0, 0, 85}},
    {86, "protover", {74, 0, 0, 0, 0, 0, 0, 86}},
    {87, "random", {87, 87, 87, 87, 87, 87}},
    {88, "rating", {87, 87, 88, 88, 88, 88}},
    {89, "remove", {87, 90, 0, 0, 0, 89}},
    {90, "reset", {87, 90, 90, 90, 90}},
    {91, "read", {87, 90, 91, 91}},
    {92, "reada", {87, 90, 91, 91, 92}},
    {93, "rejected", {87, 90, 93, 93, 93, 93, 93, 93}},
    {94, "resign", {87, 90, 90, 94, 94, 94}},
    {95, "result", {87, 90, 90, 95, 95, 95}},
    {96, "savegame", {60, 96, 96, 96, 96, 96, 96, 96}},
    {97, "savepos", {60, 96, 96, 96, 97, 97, 97}},
    {98, "scale", {60, 102, 0, 0, 98}},
    {99, "search", {60, 99, 99, 99, 99, 99}},
    {100, "settc", {60, 99, 100, 100, 100}},
    {101, "setboard", {60, 99, 100, 101, 101, 101, 101, 101}},
    {102, "score", {60, 102, 102, 102, 102}},
    {103, "sd", {60, 103}},
    {104, "show", {60, 104, 104, 104}},
    {105, "sn", {60, 105}},
    {106, "speech", {60, 106, 106, 106, 106, 106}},
    {107, "st", {60, 107}},
    {108, "surplus", {60, 108, 108, 108, 108, 108, 108}},
    {109, "swindle", {60, 109, 109, 109, 109, 109, 109}},
    {110, "tags", {30, 110, 110, 110}},
    {111, "test", {30, 111, 111, 111}},
    {112, "time", {30, 30, 112, 112}},
    {113, "timebook", {30, 30, 112, 112, 113, 113, 113, 113}},
    {114, "timeleft", {30, 30, 112, 112, 114, 114, 114, 114}},
    {115, "trace", {30, 115, 115, 115, 115}},
    {116, "tt", {30, 116}},
    {117, "undo", {118, 0, 0, 117}},
    {118, "usage", {118, 118, 118, 118, 118}},
    {119, "variant", {119, 119, 119, 119, 119, 119, 119}},
    {120, "whisper", {120, 120, 120, 120, 120, 120, 120}},
    {121, "wild", {120, 121, 121, 121}},
    {122, "white", {120, 120, 120, 122, 14}},
    {123, "xboard", {123, 123, 123, 123, 123, 123}},
    {124, "winboard", {120, 121, 124, 124, 124, 124, 124, 124}},
    {125, "?", {125}},
};

// Pins the row order as well as the words, because a short prefix goes to whichever matching row
// wins. "white" shows the effect: "whit" gives 122 while the full word gives 14. Adding or
// reordering a command can therefore change expectations in rows that look unrelated.
TEST(CommandTable, EveryPrefixAndExactWordSelectsTheRightCommand) {
  int words = 0;
  // The FEN row is not among the 125 words, so the table has more entries than this count.
  for (int i = 0; i < CommandTableEntries; i++) words += CommandTable[i].word != nullptr;
  EXPECT_EQ(words, 125);
  for (const auto& c : kAbbreviations) {
    // Inverse of CommandNumber: numbers up to 101 sit one row lower, and those from 102 on equal
    // their row.
    const CommandEntry& row = CommandTable[c.number < 102 ? c.number - 1 : c.number];
    ASSERT_STREQ(row.word, c.word) << "command " << c.number;
    const std::string word = c.word;
    // This has to stop the test on failure, since the loop below indexes selected by prefix length
    // and would run past a shorter list.
    ASSERT_EQ(c.selected.size(), word.size());
    for (size_t n = 1; n <= word.size(); n++) {
      const std::string typed = word.substr(0, n);
      EXPECT_EQ(CommandNumber(FindCommandEntry(typed.c_str(), "")), c.selected[n - 1]) << "typed " << typed;
    }
  }
  // Cases that the prefix list can't express. Command 19 is recognised by "create" as the second
  // word, so "xyz create" finds it, but book and bookw still win when they come first. Longer or
  // partial words such as "analyzer" and "hin" match nothing, and "Quit" shows that case matters.
  const struct {
    const char* word0;
    const char* word1;
    int number;
  } others[] = {
      {"analyzer", "", 0},    {"hin", "", 0},          {"ed", "", 0},       {"xyz", "create", 19},
      {"book", "create", 18}, {"bookw", "create", 17}, {"c", "create", 19}, {"a/b/c/d/e", "", -1},
      {"a/b/c", "", 0},       {"whit", "", 122},       {"Quit", "", 0},
  };
  for (const auto& o : others)
    EXPECT_EQ(CommandNumber(FindCommandEntry(o.word0, o.word1)), o.number) << o.word0 << " " << o.word1;
}

// Fixture that dispatches lines against the shared test block, beginning at the start position.
class Interpreter : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_ = TestBlock();
    // An empty SetupText lets a test tell whether a command stored a position string.
    SetupText[0] = 0;
    ResetToStartPosition(tree_);
  }
  void TearDown() override {
    // A busy flag left raised would make guarded commands in later tests return 2 instead of
    // running.
    ThinkingFlag = PonderingFlag = 0;
    XboardMode = 0;
    SetupText[0] = 0;
    RestoreConsole();
  }
  int Run(const char* line) {
    // The line is passed as an argument to "%s", so a percent sign in it stays literal. Writing
    // the buffer directly also bypasses TakeInputLine, so the line arrives without the mark of
    // console input.
    snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "%s", line);
    return DispatchCommandLine(tree_);
  }
  // Runs a line with its output captured into *output.
  int RunQuiet(const char* line, std::string* output = nullptr) {
    StdoutCapture capture;
    const int result = Run(line);
    const std::string text = capture.Finish();
    if (output) *output = text;
    return result;
  }
  SearchBlock* tree_ = nullptr;
};

// Blank lines, comments and unknown words must be settled without printing. A result of 1 means
// the line was consumed, and 0 that no command was found; "hin" gives 0 because the table accepts
// "h", "hi" and "hint" but not that length.
TEST_F(Interpreter, LineFormsBeforeTheTable) {
  std::string out, all;
  const struct {
    const char* line;
    int result;
  } cases[] = {{"", 1},
               {"   \t ; ", 1},
               {"#perft 1", 1},
               {"hin", 0},
               {" !true", 0},  // a '!' after blanks is an ordinary word
               {"accepted draw", 1},
               {"?", 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(RunQuiet(c.line, &out), c.result) << c.line;
    all += out;
  }
  EXPECT_EQ(all, "");
}

// The escape needs both conditions: a line read from the console and xboard mode off. In the other
// cases the line is still consumed with result 1, so only the marker file reveals whether the
// shell command ran.
TEST_F(Interpreter, ShellEscapeOnlyForConsoleLinesOutsideXboard) {
  // The process id keeps test runs on the same machine from seeing each other's marker.
  const std::string marker = "/tmp/vorlan_shell_escape_" + std::to_string(getpid());
  const std::string line = "!touch " + marker;
  struct stat st;
  const struct {
    bool console, xboard, runs;
  } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
  for (const auto& c : cases) {
    // A marker left by the previous case would make a refused escape look as if it had run.
    remove(marker.c_str());
    XboardMode = c.xboard;
    if (c.console)
      UseConsoleText(line + "\n");
    else
      SwitchInputStream(StreamWithText(line + "\n"));
    // The line has to come through TakeInputLine, not Run, because its source decides the outcome.
    ASSERT_EQ(TakeInputLine(1, CommandLineBuffer), 1);
    EXPECT_EQ(DispatchCommandLine(tree_), 1);
    EXPECT_EQ(stat(marker.c_str(), &st) == 0, c.runs) << c.console << c.xboard;
    RestoreConsole();
  }
  // A line a command builds itself never carries the console mark.
  UseConsoleText("flip\n");
  // A real console line is read and dispatched first, so the next check shows that its mark does
  // not carry over to a line written straight into the buffer.
  ASSERT_EQ(TakeInputLine(1, CommandLineBuffer), 1);
  EXPECT_EQ(DispatchCommandLine(tree_), 1);
  EXPECT_EQ(Run(line.c_str()), 1);
  EXPECT_NE(stat(marker.c_str(), &st), 0);
  remove(marker.c_str());
}

// The number of slashes decides whether the line stays whole. With seven, the K that opens the
// last rank lands on board[0] and "b" sets GameWtm to 0. With four, the dispatcher splits the line
// into five words, although FindCommandEntry given such a word unsplit reports a FEN.
TEST_F(Interpreter, PositionStringsKeepTheirSlashes) {
  EXPECT_EQ(RunQuiet("8/8/8/8/8/8/8/K6k b - -"), 1);  // seven '/': a bare FEN
  EXPECT_EQ(tree_->position.board[0], kKing);
  EXPECT_EQ(GameWtm, 0);
  EXPECT_STREQ(SetupText, "8/8/8/8/8/8/8/K6k b - -");
  EXPECT_EQ(RunQuiet("zq/b/c/d/e"), 0);  // four '/': split at the slashes, no position
  EXPECT_STREQ(CommandWords[0], "zq");
  EXPECT_EQ(CommandWordCount, 5);
}

// Commands that would disturb a running search must return 2 and leave the position and SetupText
// as they were. Either flag alone is enough to refuse, so thinking is lowered before pondering is
// tried.
TEST_F(Interpreter, BusyGuardRefusesWithoutEffect) {
  ThinkingFlag = 1;
  const BoardState before = tree_->position;
  const char* guarded[] = {
      "setboard 8/8/8/8/8/8/8/K6k w", "edit", "flip", "flop", "perft 1", "perf", "savepos *", "debug"};
  for (const char* line : guarded) EXPECT_EQ(Run(line), 2) << line;
  EXPECT_EQ(memcmp(&before, &tree_->position, sizeof(before)), 0);
  EXPECT_STREQ(SetupText, "");
  ThinkingFlag = 0;
  PonderingFlag = 1;
  EXPECT_EQ(Run("flip"), 2);
  EXPECT_EQ(Run("debug"), 2);
  PonderingFlag = 0;
  // With both flags down the same command runs, which shows that the flags caused the earlier
  // refusals.
  EXPECT_EQ(RunQuiet("debug"), 1);
}

// Every guarded row, typed as a person would while a search runs, and its answer.
const struct {
  const char* line;
  int result;
} kGuardedLines[] = {
    {"analyze", 2},
    {"annotate games.pgn bw 1-99 1.0", 2},
    {"annotateh games.pgn b", 2},
    {"annotatet games.pgn w", 2},
    {"bench", 2},
    {"white", 2},
    {"whit", 2},  // the later white row
    {"black", 2},
    {"books.bin create games.pgn 40", 2},
    {"cache 1M", 2},
    {"debug", 2},
    {"easy", 2},
    {"edit", 2},
    {"egtb", 2},
    {"evtest positions.epd", 2},
    {"flip", 2},
    {"flop", 2},
    {"force", 3},
    {"force e2e4", 3},
    {"go", 2},
    {"move", 2},
    {"hash 1M", 2},
    {"hashp 1M", 2},
    {"input commands.txt", 2},
    {"load positions.epd title", 2},
    {"smpmt 4", 3},
    {"mt 2", 3},
    {"perf", 2},
    {"perft 3", 2},
    {"ponder e2e4", 2},
    {"remove", 2},
    {"reset 1", 2},
    {"read game.pgn", 2},
    {"reada game.pgn", 2},
    {"savepos *", 2},
    {"scale 50", 2},
    {"search e2e4", 2},
    {"settc 40 5 5", 2},
    {"setboard 8/8/8/8/8/8/8/K6k w", 2},
    {"8/8/8/8/8/8/8/K6k w", 2},
    {"test positions.epd", 2},
    {"time 5", 2},
    {"undo", 2},
    {"variant wildcastle", 2},
};

TEST_F(Interpreter, EveryGuardedRowIsAnsweredWithoutEffectWhileBusy) {
  FILE* const saved_history = GameHistoryFile;
  GameHistoryFile = tmpfile();
  ASSERT_NE(GameHistoryFile, nullptr);
  const BoardState before = tree_->position;
  std::vector<const CommandEntry*> covered;
  for (int* flag : {&ThinkingFlag, &PonderingFlag}) {
    *flag = 1;
    for (const auto& c : kGuardedLines) {
      std::string out;
      EXPECT_EQ(RunQuiet(c.line, &out), c.result) << c.line;
      EXPECT_EQ(out, "") << c.line;
      const CommandEntry* entry = FindCommandEntry(CommandWords[0], CommandWords[1]);
      ASSERT_NE(entry, nullptr) << c.line;
      EXPECT_NE(entry->busy, BusyRule::kRuns) << c.line;
      covered.push_back(entry);
    }
    *flag = 0;
  }
  EXPECT_EQ(memcmp(&before, &tree_->position, sizeof(before)), 0);
  EXPECT_STREQ(SetupText, "");
  // A row that gains a busy rule needs a line here.
  for (int i = 0; i < CommandTableEntries; i++) {
    if (CommandTable[i].busy == BusyRule::kRuns) continue;
    EXPECT_NE(std::find(covered.begin(), covered.end(), &CommandTable[i]), covered.end())
        << "row " << i << " " << (CommandTable[i].word ? CommandTable[i].word : "(bare FEN)");
  }
  fclose(GameHistoryFile);
  GameHistoryFile = saved_history;
}

// The forms that a busy engine still carries out at once.
TEST_F(Interpreter, ForJustSomeFormsTheBusyEngineRunsTheLine) {
  FILE* const saved_history = GameHistoryFile;
  const int saved_clock = EngineClock;
  ThinkingFlag = 1;
  std::string out;
  EXPECT_EQ(RunQuiet("smpmt", &out), 1);  // no argument: the usage line
  EXPECT_EQ(out, "usage:  smpmt=<threads>\n");
  GameHistoryFile = nullptr;
  EXPECT_EQ(RunQuiet("reset 1", &out), 1);  // nothing to take back from
  EXPECT_EQ(out, "");
  GameHistoryFile = saved_history;
  for (int* mode : {&XboardMode, &IcsMode}) {
    *mode = 1;
    EXPECT_EQ(RunQuiet("time 4321"), 1);  // the interface's clock
    EXPECT_EQ(EngineClock, 4321);
    EngineClock = saved_clock;
    *mode = 0;
  }
  EXPECT_EQ(RunQuiet("personality load nothing.cpf"), 2);
  EXPECT_EQ(RunQuiet("personality 10 5"), 2);
  EXPECT_EQ(RunQuiet("personality list"), 1);
  EXPECT_EQ(RunQuiet("log on"), 2);
  EXPECT_EQ(RunQuiet("log off"), 2);
  EXPECT_EQ(RunQuiet("log", &out), 1);
  EXPECT_EQ(out, "usage:  log on|off|n [filename]\n");
  EXPECT_EQ(RunQuiet("book create games.pgn 40"), 2);
  NewGameRequested = 0;
  EXPECT_EQ(RunQuiet("new", &out), 3);  // the game loop begins the game afterwards
  EXPECT_EQ(NewGameRequested, 1);
  EXPECT_EQ(out, "");
  NewGameRequested = 0;
}

}  // namespace
