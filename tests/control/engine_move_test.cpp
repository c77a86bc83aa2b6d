// The engine's own move through the program: a search cut short by a node
// limit still plays a legal move, and only a position without a legal move
// ends the game with mate or stalemate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "control/setup.h"
#include "engine_process.h"
#include "test_support.h"

namespace {

constexpr char kStalemate[] = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
constexpr char kMated[] = "R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1";

// The word after the first occurrence of tag in text, or "".
std::string WordAfter(const std::string& text, const std::string& tag) {
  const size_t at = text.find(tag);
  if (at == std::string::npos) return "";
  const size_t start = at + tag.size();
  return text.substr(start, text.find_first_of(" \x1b\n", start) - start);
}

// The move of the console's reverse-video move line "<tag><move> ".
std::string ConsoleMoveOf(const std::string& text, const std::string& tag) {
  const std::string end = " \x1b[0m\n";
  for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
    const size_t start = at + tag.size(), stop = text.find(' ', start);
    if (stop != std::string::npos && text.compare(stop, end.size(), end) == 0) return text.substr(start, stop - start);
  }
  return "";
}

bool LegalAtStart(const std::string& word) {
  SearchBlock* tree = TestBlock();
  SetStandardStartPosition(tree);
  tree->ply_state[0] = PlyState{0, {3, 3}, 0};
  RebuildDerivedBoardData(tree);
  char text[64];
  snprintf(text, sizeof(text), "%s", word.c_str());
  return !word.empty() && ParseMoveText(tree, text, 0, 1, 0, 0) != 0;
}

class EngineMove : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureBoardTables();
    dir_ = MakeTempDirectory();
  }
  // Runs lines in a fresh engine until it ends; returns all it wrote.
  std::string Run(const std::string& lines) {
    EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir_}, dir_);
    engine.Send(lines);
    engine.CloseInput();
    EXPECT_EQ(engine.WaitExit(60), 0) << lines << engine.Output();
    return engine.Output();
  }
  std::string dir_;
};

// Every node limit from 1 to 20 (all of them stop the first search before its
// line holds a move): the engine plays a legal move, in xboard mode and at the
// console, and the game goes on.
TEST_F(EngineMove, NodeLimitStillPlaysALegalMove) {
  for (int nodes = 1; nodes <= 20; nodes++) {
    const std::string sn = "sn " + std::to_string(nodes) + "\n";
    std::string out = Run("xboard\nprotover 2\nnew\n" + sn + "go\nping 1\nNc6\nping 2\n");
    const size_t pong = out.find("pong 1\n");
    ASSERT_NE(pong, std::string::npos) << sn << out;
    const std::string first = out.substr(0, pong);
    EXPECT_TRUE(LegalAtStart(WordAfter(first, "\nmove "))) << sn << first;
    EXPECT_EQ(CountOccurrences(out, "stalemate"), 0) << sn << out;
    EXPECT_EQ(CountOccurrences(out, "1/2-1/2"), 0) << sn << out;
    EXPECT_NE(WordAfter(out.substr(pong), "\nmove "), "") << sn << "the game goes on: " << out.substr(pong);

    out = Run("log off\n" + sn + "go\nquit\n");
    EXPECT_TRUE(LegalAtStart(ConsoleMoveOf(out, "White(1): "))) << sn << out;
    EXPECT_EQ(CountOccurrences(out, "stalemate"), 0) << sn << out;
    EXPECT_NE(out.find("Black(1): "), std::string::npos) << sn << "Black is to move: " << out;
  }
}

// A position without a legal move still ends the game, whatever the limit,
// and no move is sent.
TEST_F(EngineMove, NoLegalMoveIsStillMateOrStalemate) {
  const struct {
    const char* fen;
    const char* xboard;   // the result line
    const char* console;  // its console text
  } cases[] = {
      {kStalemate, "1/2-1/2 {stalemate}\n", "stalemate\n"},
      {kMated, "1-0 {White mates}\n", "1-0 {White mates}\n"},
  };
  for (const auto& c : cases) {
    for (const char* sn : {"sn 1\n", "sn 20\n", "sd 2\n"}) {
      const std::string setup = std::string("setboard ") + c.fen + "\n" + sn;
      std::string out = Run("xboard\nprotover 2\nnew\nforce\n" + setup + "go\nping 1\n");
      const size_t pong = out.find("pong 1\n");
      ASSERT_NE(pong, std::string::npos) << setup << out;
      EXPECT_EQ(CountOccurrences(out, c.xboard), 1) << setup << out;
      EXPECT_EQ(out.find("\nmove "), std::string::npos) << setup << out;

      out = Run("log off\n" + setup + "go\nquit\n");
      EXPECT_EQ(CountOccurrences(out, c.console), 1) << setup << out;
      EXPECT_EQ(ConsoleMoveOf(out, "Black(1): "), "") << setup << out;
    }
  }
}

}  // namespace
