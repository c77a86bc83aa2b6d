// Analysis mode through the program: `analyze` typed while analysing starts
// no second analysis, so `exit`, `quit` and the end of input still end it.
#include <gtest/gtest.h>

#include <string>

#include "engine_process.h"
#include "test_support.h"

namespace {

class Analysis : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDirectory(); }
  std::string dir_;
};

TEST_F(Analysis, AnalyzeWhileAnalysingChangesNothing) {
  const struct {
    const char* input;
    int notices;    // "already in analyze mode." lines (none in xboard mode)
    int completes;  // "analyze complete." lines
  } cases[] = {
      {"log off\nanalyze\nanalyze\nexit\nquit\n", 1, 1},
      {"log off\nanalyze\nanalyze\nquit\n", 1, 0},
      {"log off\nanalyze\nanalyze\n", 1, 0},
      {"log off\nanalyze\nanalyze\nanalyze\nexit\nexit\nquit\n", 2, 1},
      {"xboard\nprotover 2\nanalyze\nanalyze\nexit\nquit\n", 0, 1},
      {"xboard\nprotover 2\nanalyze\nanalyze\n", 0, 0},
  };
  for (const auto& c : cases) {
    EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir_}, dir_);
    engine.Send(c.input);
    engine.CloseInput();
    EXPECT_EQ(engine.WaitExit(60), 0) << c.input << engine.Output();
    const std::string& out = engine.Output();
    EXPECT_EQ(CountOccurrences(out, "Analyze Mode: type \"exit\" to terminate.\n"), 1) << c.input << out;
    EXPECT_EQ(CountOccurrences(out, "already in analyze mode.\n"), c.notices) << c.input << out;
    EXPECT_EQ(CountOccurrences(out, "analyze complete.\n"), c.completes) << c.input << out;
  }
}

// The repeated word keeps the analysed game: a move played before it stays,
// one exit leaves analysis, and `go` then makes the engine play.
TEST_F(Analysis, ExitAfterARepeatedAnalyzeLeavesAnalysisWithTheGame) {
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir_}, dir_);
  engine.Send("xboard\nprotover 2\nnew\nforce\nanalyze\ne4\nanalyze\nexit\nsavepos p.fen\nsd 2\ngo\nping 1\n");
  ASSERT_TRUE(engine.WaitForText("pong 1\n", 60)) << engine.Output();
  const std::string& out = engine.Output();
  EXPECT_EQ(CountOccurrences(out, "analyze complete.\n"), 1) << out;
  EXPECT_EQ(ReadTextFile(dir_ + "/p.fen"), "setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -\nexit\n");
  const size_t move = out.find("\nmove ", out.find("analyze complete.\n"));
  ASSERT_NE(move, std::string::npos) << out;
  EXPECT_LT(move, out.find("pong 1\n")) << out;
  engine.Send("quit\n");
  EXPECT_EQ(engine.WaitExit(30), 0) << engine.Output();
}

}  // namespace
