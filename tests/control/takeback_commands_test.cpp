// Taking moves back through the program: `undo` and analysis's `back` take
// back only half-moves the game holds, never the pass that a game set up with
// Black to move begins with.
#include <gtest/gtest.h>

#include <string>

#include "engine_process.h"
#include "test_support.h"

namespace {

constexpr char kStart[] = "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -\nexit\n";
constexpr char kBlackSetUp[] = "setboard 4k3/8/8/8/8/8/8/R3K3 b - -\nexit\n";

class Takeback : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDirectory(); }
  // The position `savepos` writes after lines, run in a fresh engine.
  std::string PositionAfter(const std::string& lines) {
    EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir_}, dir_);
    remove((dir_ + "/p.fen").c_str());
    engine.Send(lines + "savepos p.fen\nexit\nquit\n");
    engine.CloseInput();
    EXPECT_EQ(engine.WaitExit(60), 0) << lines << engine.Output();
    return ReadTextFile(dir_ + "/p.fen");
  }
  std::string dir_;
};

TEST_F(Takeback, NothingToTakeBackChangesNothing) {
  const std::string black = "setboard 4k3/8/8/8/8/8/8/R3K3 b - - 0 1\n";
  const struct {
    std::string lines;
    const char* position;
  } cases[] = {
      {"xboard\nnew\nforce\n" + black + "undo\n", kBlackSetUp},
      {"xboard\nnew\nforce\n" + black + "undo\nundo\n", kBlackSetUp},
      {"xboard\nnew\nforce\nanalyze\n" + black + "undo\n", kBlackSetUp},
      {"xboard\nnew\nforce\n" + black + "analyze\nundo\n", kBlackSetUp},
      {"log off\n" + black + "undo\n", kBlackSetUp},
      {"log off\n" + black + "analyze\nback\n", kBlackSetUp},
      {"log off\n" + black + "analyze\nback 3\n", kBlackSetUp},
      {"xboard\nnew\nforce\nundo\n", kStart},
      {"xboard\nnew\nforce\nanalyze\nundo\n", kStart},
      {"log off\nundo\n", kStart},
      {"log off\nanalyze\nback\n", kStart},
  };
  for (const auto& c : cases) EXPECT_EQ(PositionAfter(c.lines), c.position) << c.lines;
}

// Half-moves played after such a set-up are taken back one by one, and no
// further than the set-up position.
TEST_F(Takeback, TakingBackStopsAtTheSetUpPosition) {
  const std::string black = "xboard\nnew\nforce\nsetboard 4k3/8/8/8/8/8/8/R3K3 b - - 0 1\nKd7\nRa7\n";
  const struct {
    std::string lines;
    const char* position;
  } cases[] = {
      {black + "undo\n", "setboard 8/3k4/8/8/8/8/8/R3K3 w - -\nexit\n"},
      {black + "undo\nundo\n", kBlackSetUp},
      {black + "undo\nundo\nundo\n", kBlackSetUp},
      {black + "remove\n", kBlackSetUp},
      {black + "analyze\nback 5\n", kBlackSetUp},
      {black + "analyze\nback\n", "setboard 8/3k4/8/8/8/8/8/R3K3 w - -\nexit\n"},
      {"xboard\nnew\nforce\ne4\ne5\nundo\nundo\nundo\n", kStart},
      {"xboard\nnew\nforce\ne4\ne5\nanalyze\nback 9\n", kStart},
  };
  for (const auto& c : cases) EXPECT_EQ(PositionAfter(c.lines), c.position) << c.lines;
}

}  // namespace
