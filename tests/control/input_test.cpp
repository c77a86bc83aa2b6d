#include <gtest/gtest.h>

#include <string>

#include "control/control_test_support.h"
#include "control/game_state.h"
#include "control/input.h"
#include "control/interpreter.h"
#include "test_support.h"

namespace {

class InputTest : public ::testing::Test {
 protected:
  void TearDown() override {
    RestoreConsole();
    XboardMode = 0;
    BatchMode = 0;
    AnalyzeMode = 0;
  }
  std::string Take(int wait = 1, int* result = nullptr) {
    static char line[kInputBufferSize];
    const int r = TakeInputLine(wait, line);
    if (result) *result = r;
    return line;
  }
};

TEST_F(InputTest, LinesAreCutAtNewlinesWithCarriageReturnsBlanked) {
  UseConsoleText("first\nsecond\r\n\nthird\r\rx\nlast without newline");
  int r = 0;
  EXPECT_EQ(Take(1, &r), "first");
  EXPECT_EQ(r, 1);
  EXPECT_EQ(Take(), "second ");
  EXPECT_EQ(Take(1, &r), "");  // an empty line is still a line
  EXPECT_EQ(r, 1);
  EXPECT_EQ(Take(), "third \rx");  // only the first CR becomes a blank
  EXPECT_EQ(Take(1, &r), "last without newline");
  EXPECT_EQ(r, 1);
  Take(1, &r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(ConsoleInputEnded, 1);
}

TEST_F(InputTest, OverlongLineIsCutAndItsRestDropped) {
  const std::string longline(10000, 'x');
  UseConsoleText(longline + "\nnext\n" + std::string(5000, 'y'));
  EXPECT_EQ(Take(), std::string(kMaxLineLength, 'x'));
  EXPECT_EQ(Take(), "next");
  EXPECT_EQ(Take(), std::string(kMaxLineLength, 'y'));
  int r = 0;
  Take(1, &r);
  EXPECT_EQ(r, -1);
}

TEST_F(InputTest, FileStreamKeepsItsOwnReadAheadAndFallsBackToConsole) {
  UseConsoleText("console one\nconsole two\n");
  EXPECT_EQ(Take(), "console one");  // "console two" is now read ahead
  SwitchInputStream(StreamWithText("file one\nfile two"));
  EXPECT_EQ(Take(), "file one");
  EXPECT_EQ(Take(), "file two");  // the unterminated last line of a file is complete
  int r = 0;
  Take(1, &r);
  EXPECT_EQ(r, -1);  // the file ended ...
  EXPECT_EQ(InputStream, ConsoleInput);
  EXPECT_EQ(ConsoleInputEnded, 0);  // ... not the console
  EXPECT_EQ(Take(), "console two");
}

TEST_F(InputTest, ExitClosesTheFileAndDropsItsRestButNotTheConsoles) {
  UseConsoleText("typed\ntyped ahead\n");
  XboardMode = 1;  // lets the pending test see the pipe
  int r = 0;
  EXPECT_EQ(Take(0, &r), "typed");  // one read buffers both lines
  SwitchInputStream(StreamWithText("exit\nnot executed\n"));
  EXPECT_EQ(Take(), "exit");
  snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "exit");
  {
    StdoutCapture capture;
    EXPECT_EQ(DispatchCommandLine(TestBlock()), 1);
    EXPECT_EQ(capture.Finish(), "\n");
  }
  EXPECT_EQ(InputStream, ConsoleInput);
  EXPECT_EQ(Take(), "typed ahead");  // the console's line stays, the file's rest is gone
  Take(1, &r);
  EXPECT_EQ(r, -1);
  AnalyzeMode = 1;
  EXPECT_EQ(ExitCommand(TestBlock()), 0);  // analysis sees the word itself
}

TEST_F(InputTest, PendingLooksAtTheConsoleOnly) {
  UseConsoleText("");
  XboardMode = 1;
  int r = 0;
  EXPECT_EQ(InputIsPending(), 1);  // the end of input counts as readable
  UseConsoleText("half a li");
  EXPECT_EQ(Take(0, &r), "");
  EXPECT_EQ(r, 0);  // read, but not a complete line
  UseConsoleText("line\n");
  BatchMode = 1;
  EXPECT_EQ(InputIsPending(), 0);
  BatchMode = 0;
  XboardMode = 0;  // console setting with piped input: never pending
  EXPECT_EQ(InputIsPending(), 0);
  EXPECT_EQ(Take(0, &r), "");
  EXPECT_EQ(r, 0);
  XboardMode = 1;
  SwitchInputStream(StreamWithText("file line\n"));
  EXPECT_EQ(Take(0, &r), "line");  // wait 0 reads the console, not the file
  EXPECT_EQ(Take(), "file line");
}

TEST(SplitLineIntoWords, SeparatorsLimitsAndCuts) {
  char storage[kMaxWords][kWordSize];
  char* words[kMaxWords];
  for (int i = 0; i < kMaxWords; i++) words[i] = storage[i];

  EXPECT_EQ(SplitLineIntoWords("  a \t;b==c ;; d  ", words, " \t;=/"), 4);
  EXPECT_STREQ(words[3], "d");
  EXPECT_STREQ(words[4], "");
  EXPECT_EQ(SplitLineIntoWords("", words, " "), 0);
  EXPECT_EQ(SplitLineIntoWords(" ;= ", words, " ;="), 0);

  std::string many;
  for (int i = 0; i < 600; i++) {
    many += 'w';
    many += std::to_string(i);
    many += ' ';
  }
  EXPECT_EQ(SplitLineIntoWords(many.c_str(), words, " "), kMaxWords);
  EXPECT_STREQ(words[511], "w511");

  const std::string longword(200, 'z');
  EXPECT_EQ(SplitLineIntoWords(("x " + longword + " y").c_str(), words, " "), 3);
  EXPECT_EQ(std::string(words[1]), std::string(kWordSize - 1, 'z'));
  EXPECT_STREQ(words[2], "y");

  const std::string huge(kInputBufferSize - 1, 'q');  // longer than the private copy
  EXPECT_EQ(SplitLineIntoWords(huge.c_str(), words, " "), 1);
}

TEST(KeywordAbbrevMatch, PrefixOrEqual) {
  EXPECT_EQ(KeywordAbbrevMatch("analyze", "ana"), 1);
  EXPECT_EQ(KeywordAbbrevMatch("hint", "h"), 1);
  EXPECT_EQ(KeywordAbbrevMatch("analyze", "analyze"), 1);
  EXPECT_EQ(KeywordAbbrevMatch("analyze", "analyzer"), 0);
  EXPECT_EQ(KeywordAbbrevMatch("analyze", "nal"), 0);
  EXPECT_EQ(KeywordAbbrevMatch("Analyze", "ana"), 0);
  EXPECT_EQ(CountCharInText("a/b/c//", '/'), 4);
}

}  // namespace
