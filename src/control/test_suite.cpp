/*
 * Feeds files of positions to the engine and judges the outcome. TestCommand hands the file to
 * RunTestSuiteCommand, which looks at the first line and passes a file without a title on to
 * RunEpdTestSuite; both set positions up in block0, let RunSolutionLine search and judge, and end
 * in FinishTestFile with the sums of a TestTally. RunEvalSymmetryTest searches nothing and
 * compares four evaluations of each position. The runners split their lines into the shared
 * CommandWords, so a command's own arguments must be copied before a runner starts, and a position
 * must be set up before its solution moves are parsed.
 */
#include "control/test_suite.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/game_side.h"
#include "board/notation.h"
#include "board/score.h"
#include "book/book.h"
#include "control/game_record.h"
#include "control/input.h"
#include "control/input_state.h"
#include "control/integer_argument.h"
#include "control/interpreter.h"
#include "control/output.h"
#include "control/read_file.h"
#include "control/search_limits.h"
#include "control/setup.h"
#include "control/setup_commands.h"
#include "eval/evaluate.h"
#include "search/search_globals.h"

namespace {

// Bounds the writes to TestSolutionMoves; RunSolutionLine names each further move in its output
// and drops it.
constexpr int kMaxSolutionMoves = 10;
constexpr const char* kBoxRule = "======================================================================\n";

// Totals of one run: RunSolutionLine adds to them after each search, and only FinishTestFile turns
// them into averages and rates.
struct TestTally {
  int right = 0;
  int wrong = 0;
  uint64_t nodes = 0;
  uint64_t time = 0;  // centiseconds
  double depth_sum = 0;
};

// Set while a test file runs: a `test` line inside it would open files
// without end.
bool suite_running = false;

// The runners share this buffer, so a line must be finished with before the next one is read.
char file_line[kInputBufferSize];

// Null means the file could not be opened; each runner then returns before it touches the books,
// the board or the input stream.
FILE* OpenTestFile(const char* file_name) { return OpenFileForReading(file_name, "file %s does not exist.\n"); }

// Test positions are searched, never played from the book.
void CloseBookFilesForTest() { CloseGameBookFiles(); }

// What follows every test file: later commands come from standard input.
void FinishTestFile(FILE* file, const TestTally& tally) {
  const int total = tally.right + tally.wrong;
  // A file without a single judged position gets no summary, which also keeps total from being a
  // zero divisor.
  if (total > 0) {
    // At least one centisecond, because the node rate below divides by it.
    const uint64_t time = tally.time < 1 ? 1 : tally.time;
    PrintMasked(kShowAlways, "\n\n\n");
    PrintMasked(kShowAlways, "test results summary:\n\n");
    PrintMasked(kShowAlways, "total positions searched..........%12d\n", total);
    PrintMasked(kShowAlways, "number right......................%12d\n", tally.right);
    PrintMasked(kShowAlways, "number wrong......................%12d\n", tally.wrong);
    // Both percentages are cut to whole numbers, so they need not add up to 100: 2 right and 1
    // wrong print as 66 and 33.
    PrintMasked(kShowAlways, "percentage right..................%12d\n", tally.right * 100 / total);
    PrintMasked(kShowAlways, "percentage wrong..................%12d\n", tally.wrong * 100 / total);
    PrintMasked(kShowAlways, "total nodes searched..............%12llu\n",
                static_cast<unsigned long long>(tally.nodes));
    PrintMasked(kShowAlways, "average search depth..............%12.1f\n", tally.depth_sum / total);
    // Time is in centiseconds, hence the factor 100: 5000000 nodes in 250 centiseconds give
    // 2000000 per second.
    PrintMasked(kShowAlways, "nodes per second..................%12llu\n",
                static_cast<unsigned long long>(tally.nodes * 100 / time));
    // The sum has 64 bits but is passed on as unsigned; a larger total is held at the 32-bit
    // maximum instead of wrapping to a small time.
    PrintMasked(kShowAlways, "total time........................%12s\n",
                FormatClockPadded(static_cast<unsigned>(tally.time > 0xffffffffu ? 0xffffffffu : tally.time)));
  }
  TestExitCount = 99;
  SwitchInputStream(nullptr);
  fclose(file);
}

// A zero or negative count prints no blanks, so the title printers can pass the remaining width
// unchecked when a title is too long.
void PrintBlanks(int count) {
  for (int i = 0; i < count; i++) putchar(' ');
  fflush(stdout);
}

// The title box of the command format: words up to about 65 columns.
void PrintCommandTitle(char** words, int count) {
  PrintMasked(kShowAlways, "%s", kBoxRule);
  PrintMasked(kShowAlways, "! ");
  // length counts each word with its blank. The row is 2 + 67 + 1 = 70 columns; the limit is
  // tested before a word is printed, so the last word may still run past the edge, and then no
  // blanks follow.
  int length = 0;
  for (int i = 1; i < count && length <= 65; i++) {
    PrintMasked(kShowAlways, "%s ", words[i]);
    length += static_cast<int>(strlen(words[i])) + 1;
  }
  PrintBlanks(67 - length);
  PrintMasked(kShowAlways, "!\n");
  PrintMasked(kShowAlways, "%s", kBoxRule);
}

// Draws the same 70-column row for a title in one piece: 10 characters give 2 + 10 + 1 + 56 blanks
// + 1.
void PrintEpdTitle(const char* title) {
  PrintMasked(kShowAlways, "%s", kBoxRule);
  PrintMasked(kShowAlways, "! ");
  PrintMasked(kShowAlways, "%s ", title);
  PrintBlanks(66 - static_cast<int>(strlen(title)));
  PrintMasked(kShowAlways, "!\n");
  PrintMasked(kShowAlways, "%s", kBoxRule);
}

// Reads the solution words, searches block 0's position and judges the
// search's final best move. words[0] is the field name ("solution", "bm", "am").
void RunSolutionLine(SearchBlock* tree, char** words, int count, bool command_format, int avoid, TestTally& tally) {
  // The move list and the avoid flag are globals, so both are set afresh for each position. In the
  // command format the flag starts at 0 and the marks on the moves decide it.
  TestSolutionCount = 0;
  TestAvoidMoves = command_format ? 0 : avoid;
  PrintMasked(kShowAlways, "solution ");
  for (int i = 1; i < count; i++) {
    char text[kWordSize];
    // The mark is cut from a copy, so that the message about ignored moves can still show the word
    // as it was written.
    snprintf(text, sizeof(text), "%s", words[i]);
    if (command_format) {
      const size_t length = strlen(text);
      // There is one flag for the whole list, so the last marked move decides: "Nf3? e4!" ends
      // with the flag at 0, and both moves then count as moves to find.
      if (length > 0 && text[length - 1] == '?') {
        TestAvoidMoves = 1;
        text[length - 1] = 0;
      } else if (length > 0 && text[length - 1] == '!') {
        TestAvoidMoves = 0;
        text[length - 1] = 0;
      }
    }
    // A word that was only a mark has set the flag and holds no move.
    if (!text[0]) continue;
    const MoveCode move = ParseMoveText(tree, text, 0, GameWtm, 0, 0);
    // A word that gives no move is left out of the list, and the diagram shows the position it was
    // read against.
    if (!move) {
      PrintBoardDiagram(stdout, tree->position);
      continue;
    }
    if (TestSolutionCount >= kMaxSolutionMoves) {
      PrintMasked(kShowAlways, "(more than %d solution moves, %s ignored) ", kMaxSolutionMoves, words[i]);
      continue;
    }
    TestSolutionMoves[TestSolutionCount++] = move;
    PrintMasked(kShowAlways, "%d. %s", TestSolutionCount, MoveToShortAlgebraic(tree, move, 0, GameWtm));
    PrintMasked(kShowAlways, "%s", TestAvoidMoves ? "? " : "  ");
  }
  PrintMasked(kShowAlways, "\n");

  // The list and flag are complete before the search starts, and its depth, nodes and times are
  // collected right after it, before the next position's search.
  RunFreshSearch(tree);
  tally.depth_sum += CurrentIteration;
  tally.nodes += tree->nodes_searched;
  // The cast takes the difference modulo 2^32, so what is added to the 64-bit sum is never
  // negative.
  tally.time += static_cast<uint32_t>(LastReportTime - DisplayStartTime);

  // The driver's final best line: its first move is the one the search plays.
  const MoveCode best = tree->pv[0].moves[1];
  bool correct;
  // With moves to find, the best move must be in the list; with moves to avoid, it must not be.
  if (TestSolutionCount > 0) {
    bool listed = false;
    for (int i = 0; i < TestSolutionCount; i++)
      if (TestSolutionMoves[i] == best) listed = true;
    correct = TestAvoidMoves ? !listed : listed;
  } else {
    // No solution move could be read: a position with moves to find counts as wrong, one with
    // moves to avoid as right.
    correct = TestAvoidMoves == 1;
  }
  if (correct) {
    tally.right++;
    PrintMasked(kShowAlways, "----------------------> solution correct (%d/%d).\n", tally.right,
                tally.right + tally.wrong);
  } else {
    tally.wrong++;
    PrintMasked(kShowAlways, "----------------------> solution incorrect (%d/%d).\n", tally.right,
                tally.right + tally.wrong);
  }
}

// Block 0 from the four FEN fields at the head of words; further words are
// not part of the position.
void SetUpFromFenWords(SearchBlock* tree, char** words, int count) {
  // Extra words, such as move counters or an id, are cut off here; a shorter line passes just the
  // words it has.
  ParseFenIntoBoard(tree, count < 4 ? count : 4, words, 0);
  FinishSetup(tree, true);
}

// The "id" field of an EPD line: a word "id" at or after from.
char* FindIdField(char* line, char* from) {
  // A hit inside a longer word is passed over: neither "idea" nor "Kid" matches. The test for the
  // start of the line comes first, so p[-1] is not read in front of it.
  for (char* p = strstr(from, "id"); p; p = strstr(p + 1, "id")) {
    const bool starts = p == line || p[-1] == ' ' || p[-1] == ';';
    const bool ends = p[2] == 0 || p[2] == ' ' || p[2] == ';' || p[2] == '"';
    if (starts && ends) return p;
  }
  return nullptr;
}

// The id's text: between the first pair of double quotes after it, else its
// first word.
void ReadIdTitle(const char* id, char* title, size_t size) {
  const char* text = id + 2;
  const char* open = strchr(text, '"');
  // For id "pos 1"; the title is pos 1, for id pos1; it is pos1. Without a closing quote the title
  // runs to the end of the line.
  size_t length;
  if (open) {
    text = open + 1;
    const char* close = strchr(text, '"');
    length = close ? static_cast<size_t>(close - text) : strlen(text);
  } else {
    while (*text == ' ') text++;
    length = strcspn(text, " ;");
  }
  // A longer title is cut so that the closing zero still fits.
  if (length >= size) length = size - 1;
  memcpy(title, text, length);
  title[length] = 0;
}

}  // namespace

// An empty line returns 1 with an empty buffer, and so does a last line without a newline returns
// 1 with its text; 0 comes only when no byte was left to read.
int ReadTestFileLine(FILE* file, char* buffer) {
  // Read byte by byte: a line may hold a NUL, which must neither end the line
  // early nor make the rest of it look like a line of its own.
  int length = 0;
  int c = getc(file);
  if (c == EOF) return 0;
  for (; c != EOF && c != '\n'; c = getc(file)) {
    // The loop still reads on to the newline, so the dropped rest does not come back as the next
    // line.
    if (length == kMaxLineLength) continue;  // the rest of a long line is dropped
    buffer[length++] = c == 0 || c == '\r' ? ' ' : static_cast<char>(c);
  }
  buffer[length] = 0;
  return 1;
}

// Runs the command format and is also the entry for EPD files, which it recognises by the missing
// title.
void RunTestSuiteCommand(const char* file_name) {
  FILE* file = OpenTestFile(file_name);
  if (!file) return;
  PrintMasked(kShowAlways, "\n");
  // The word may stand anywhere in the first line. Without it, or with an empty file, the file is
  // closed and the EPD runner opens it again, so that it starts from the first line.
  if (!ReadTestFileLine(file, file_line) || !strstr(file_line, "title")) {
    fclose(file);
    RunEpdTestSuite(file_name);
    return;
  }
  CloseBookFilesForTest();
  SearchBlock* tree = block0;
  TestTally tally;
  // The first line is already in file_line, so the body runs before the next read. A continue goes
  // to the loop condition and therefore reads the next line too.
  do {
    CommandWordCount = SplitLineIntoWords(file_line, CommandWords, " ;");
    if (CommandWordCount == 0) continue;
    if (!strcmp(CommandWords[0], "end")) break;
    if (!strcmp(CommandWords[0], "title")) {
      PrintCommandTitle(CommandWords, CommandWordCount);
    } else if (!strcmp(CommandWords[0], "solution")) {
      RunSolutionLine(tree, CommandWords, CommandWordCount, true, 0, tally);
    } else {
      // Any other line is run as an ordinary command; this is how a position gets onto the board
      // before its solution line.
      snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "%s", file_line);
      DispatchCommandLine(tree);
    }
  } while (ReadTestFileLine(file, file_line));
  FinishTestFile(file, tally);
}

void RunEpdTestSuite(const char* file_name) {
  FILE* file = OpenTestFile(file_name);
  if (!file) return;
  CloseBookFilesForTest();
  SearchBlock* tree = block0;
  TestTally tally;
  while (ReadTestFileLine(file, file_line)) {
    int avoid = 0;
    // "bm" is looked for first, so a line with both fields is judged by its moves to find.
    char* field = strstr(file_line, " bm ");
    if (!field) {
      field = strstr(file_line, " am ");
      avoid = 1;
    }
    // Without either field there is nothing to judge: the line is shown and left out of the tally,
    // a blank line included.
    if (!field) {
      PrintMasked(kShowAlways, "Error am/bm field missing, input string follows\n%s\n", file_line);
      continue;
    }
    // The search starts behind the blank before the field, so id[-1] below still lies inside the
    // line.
    char* id = FindIdField(file_line, field + 1);
    *field = 0;  // file_line holds the position now
    char* moves = field + 1;
    if (id) {
      char title[kInputBufferSize];
      ReadIdTitle(id, title, sizeof(title));
      // Ends the move field in front of the id, so that the words of the id are not parsed as
      // solution moves.
      id[-1] = 0;
      PrintEpdTitle(title);
    }
    // The position's words are used up before the moves are split into the same CommandWords, and
    // the moves can be parsed only with this position and its side to move in place.
    CommandWordCount = SplitLineIntoWords(file_line, CommandWords, " ");
    SetUpFromFenWords(tree, CommandWords, CommandWordCount);
    CommandWordCount = SplitLineIntoWords(moves, CommandWords, " ;");
    RunSolutionLine(tree, CommandWords, CommandWordCount, false, avoid, tally);
  }
  FinishTestFile(file, tally);
}

// Prints only the positions whose four scores differ; a file without such a position gives no
// report.
void RunEvalSymmetryTest(const char* file_name) {
  FILE* file = OpenTestFile(file_name);
  if (!file) return;
  SearchBlock* tree = block0;
  while (ReadTestFileLine(file, file_line)) {
    // The report shows the line whole, so it is copied before the split.
    char copy[kInputBufferSize];
    snprintf(copy, sizeof(copy), "%s", file_line);
    CommandWordCount = SplitLineIntoWords(file_line, CommandWords, " ;");
    if (CommandWordCount == 0) continue;
    if (!strcmp(CommandWords[0], "end")) break;
    char id[kWordSize] = "";
    // Starts behind the first two words and stops one early, because the id is the word that
    // follows. Only that one word is kept.
    for (int i = 2; i + 1 < CommandWordCount; i++) {
      if (!strcmp(CommandWords[i], "id")) {
        snprintf(id, sizeof(id), "%s", CommandWords[i + 1]);
        break;
      }
    }
    SetUpFromFenWords(tree, CommandWords, CommandWordCount);
    RootSideToMove = GameWtm;
    // Mirroring would make castling rights wrong.
    for (int ply = 0; ply < 2; ply++) tree->ply_state[ply].castle[0] = tree->ply_state[ply].castle[1] = 0;

    // The steps build on each other: as set up, flopped, flopped and flipped, then flipped alone,
    // since the second flop undoes the first. The closing flip undoes the last mirroring.
    int scores[4];
    static const char* const kSteps[4] = {nullptr, "flop", "flip", "flop"};
    for (int step = 0; step < 4; step++) {
      if (kSteps[step]) {
        snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "%s", kSteps[step]);
        DispatchCommandLine(tree);
      }
      // The position has just changed, so the flag is refreshed and the key of the stored pawn
      // score cleared before each evaluation.
      RefreshTrojanCheckFlag(tree);
      tree->pawn_score.key = 0;
      scores[step] = EvaluatePosition(tree, 0, GameWtm, -kEvaluationWindow, kEvaluationWindow);
    }
    // Back to the position as it was set up.
    snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "flip");
    DispatchCommandLine(tree);
    if (scores[0] == scores[1] && scores[0] == scores[2] && scores[0] == scores[3]) continue;
    printf("FEN = %s\n", copy);
    PrintBoardDiagram(stdout, tree->position);
    fflush(stdout);
    if (id[0]) PrintMasked(kShowAlways, "id=%s  ", id);
    PrintMasked(kShowAlways, "wtm=%d  score=%d  %d (flop)  %d (flip)  %d (flop)\n", GameWtm, scores[0], scores[1],
                scores[2], scores[3]);
  }
  SwitchInputStream(nullptr);
  fclose(file);
}

// Refuses a nested run, then keeps suite_running set for exactly as long as the runner works.
CommandResult TestCommand(SearchBlock*) {
  ResplitCommandLineForPath();
  if (CommandWordCount < 2) {
    printf("usage:  test <filename> [exitcnt]\n");
    fflush(stdout);
    return kHandled;
  }
  if (suite_running) {
    PrintMasked(kShowAlways, "ERROR, a test file cannot run another test file\n");
    return kHandled;
  }
  char file_name[kInputBufferSize];
  // The runner overwrites CommandWords with the words of the test file, so the name is copied
  // first.
  snprintf(file_name, sizeof(file_name), "%s", CommandWords[1]);
  // Holds for this run only; FinishTestFile and the end of this command both put 99 back.
  if (CommandWordCount > 2) TestExitCount = ReadIntegerArgument(CommandWords[2]);
  suite_running = true;
  RunTestSuiteCommand(file_name);
  suite_running = false;
  TestExitCount = 99;  // also when the file could not be opened
  ClearPrediction();
  return kHandled;
}

CommandResult EvtestCommand(SearchBlock*) {
  // A file name keeps its '/' like every other file command's.
  ResplitCommandLineForPath();
  if (CommandWordCount < 2) {
    printf("usage:  evtest <filename>\n");
    fflush(stdout);
    return kHandled;
  }
  char file_name[kInputBufferSize];
  // Copied for the same reason as in TestCommand: each line of the file is split into
  // CommandWords.
  snprintf(file_name, sizeof(file_name), "%s", CommandWords[1]);
  RunEvalSymmetryTest(file_name);
  ClearPrediction();
  return kHandled;
}
