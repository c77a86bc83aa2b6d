// Whole games through the engine program: console play from the first move
// to the end of the game, the files the game leaves, and the end of input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "control/setup.h"
#include "engine_process.h"
#include "test_support.h"

namespace {

bool EndsWithPrompt(const std::string& t) { return t.size() >= 3 && t.compare(t.size() - 3, 3, "): ") == 0; }

// The engine's move in a console move line "Black(n): <move> " after from.
std::string EngineMoveAfter(const std::string& out, size_t from, int move_number) {
  const std::string tag = "Black(" + std::to_string(move_number) + "): ";
  const size_t at = out.find(tag, from);
  if (at == std::string::npos) return "";
  const size_t start = at + tag.size();
  const size_t end = out.find_first_of(" \x1b\n", start);
  return out.substr(start, end - start);
}

bool GameEnded(const std::string& text) {
  return text.find("{White mates}") != std::string::npos || text.find("{Black mates}") != std::string::npos ||
         text.find("stalemate") != std::string::npos || text.find("I claim a draw") != std::string::npos;
}

// The test plays White by a fixed rule (its first legal move, captures
// first); the engine plays Black at a small depth until the game ends.
TEST(ConsoleGame, PlaysLegalMovesToTheEndAndWritesTheGameFiles) {
  EnsureBoardTables();
  const std::string dir = MakeTempDirectory();
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, dir);
  ASSERT_TRUE(engine.WaitFor(EndsWithPrompt, 10));
  engine.Send("ponder off\nsd 3\n");
  SearchBlock* tree = TestBlock();
  SetStandardStartPosition(tree);
  tree->ply_state[0] = PlyState{0, {3, 3}, 0};
  RebuildDerivedBoardData(tree);
  std::vector<std::string> played;
  bool ended = false;
  for (int move_number = 1; move_number <= 150 && !ended; move_number++) {
    MoveCode moves[256];
    if (GenerateLegalMoves(tree, 0, 1, moves) == 0) break;
    const std::string mine = MoveToShortAlgebraic(tree, moves[0], 0, 1);
    PlayMoveAtRoot(tree, moves[0], 1);
    played.push_back(mine);
    engine.Mark();
    const size_t from = engine.MarkPosition();
    engine.Send(mine + "\n");
    ASSERT_TRUE(engine.WaitFor(
        [&](const std::string& t) {
          const std::string next = "White(" + std::to_string(move_number + 1) + "): ";
          return (t.size() >= next.size() && t.compare(t.size() - next.size(), next.size(), next) == 0) ||
                 (GameEnded(t.substr(from)) && EndsWithPrompt(t));
        },
        60))
        << engine.Output().substr(from);
    const std::string reply_text = engine.Output().substr(from);
    ended = GameEnded(reply_text);
    const std::string reply = EngineMoveAfter(engine.Output(), from, move_number);
    if (reply.empty()) {
      ASSERT_TRUE(ended) << reply_text;
      break;
    }
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%s", reply.c_str());
    const MoveCode theirs = ParseMoveText(tree, buffer, 0, 0, 1, 0);
    ASSERT_NE(theirs, 0) << "illegal engine move " << reply << " at move " << move_number;
    PlayMoveAtRoot(tree, theirs, 0);
    played.push_back(reply);
  }
  ASSERT_TRUE(ended || GenerateLegalMoves(tree, 0, 1, nullptr) == 0) << "the game did not end";
  engine.Send("quit\n");
  EXPECT_EQ(engine.WaitExit(20), 0);

  std::istringstream records(ReadTextFile(dir + "/game.001"));
  std::vector<std::string> recorded;
  for (std::string word; records >> word;) recorded.push_back(word);
  EXPECT_EQ(recorded, played);
  const std::string log = ReadTextFile(dir + "/log.001");
  EXPECT_NE(log.find("White(1): " + played[0] + "\n"), std::string::npos);
  EXPECT_NE(log.find("sd 3"), std::string::npos);
  EXPECT_GT(played.size(), 4u) << engine.Output();
}

// Mating the engine ends the game without a move of its own and without a
// phantom half-move: Black stays to move at the same move number.
TEST(ConsoleGame, EngineMatedPrintsTheResultAndRecordsNoFurtherHalfMove) {
  const std::string dir = MakeTempDirectory();
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, dir);
  engine.Send("ponder off\nsd 3\nsetboard 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -\nRa8\n");
  ASSERT_TRUE(engine.WaitForText("1-0 {White mates}", 30)) << engine.Output();
  ASSERT_TRUE(engine.WaitFor(EndsWithPrompt, 10));
  const std::string& out = engine.Output();
  EXPECT_EQ(out.compare(out.size() - 10, 10, "Black(1): "), 0) << out;
  EXPECT_EQ(out.find("Black(1): ", out.find("{White mates}")), out.size() - 10) << "no move may follow";
  engine.Send("quit\n");
  EXPECT_EQ(engine.WaitExit(20), 0);
  std::istringstream records(ReadTextFile(dir + "/game.001"));
  std::vector<std::string> recorded;
  for (std::string word; records >> word;) recorded.push_back(word);
  EXPECT_EQ(recorded, std::vector<std::string>{"Ra8#"});
}

// A directory name far beyond the old 63-character file names still gets
// its numbered files.
TEST(ConsoleGame, LongLogDirectoryGetsTheNumberedFiles) {
  std::string dir = MakeTempDirectory() + "/";
  dir += std::string(100, 'd');
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, "/tmp");
  engine.Send("ponder off\nsd 2\ne4\nquit\n");
  ASSERT_EQ(engine.WaitExit(30), 0) << engine.Output();
  EXPECT_NE(ReadTextFile(dir + "/log.001").find("White(1): e4"), std::string::npos);
  EXPECT_EQ(ReadTextFile(dir + "/game.001").substr(0, 10), "       e4\n");
}

// At a terminal (input is polled during searches) the end of input while
// the engine ponders stops the ponder search at once and ends the program.
TEST(ConsoleGame, EndOfInputWhilePonderingEndsAtOnce) {
  const std::string dir = MakeTempDirectory();
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, dir, true);
  engine.Send("st 1\ne4\n");
  ASSERT_TRUE(engine.WaitForText("[pondering]", 30)) << engine.Output();
  // Let the ponder search get going: it has no time limit of its own.
  engine.WaitFor([](const std::string&) { return false; }, 0.5);
  const auto start = std::chrono::steady_clock::now();
  engine.Send("\x04");
  EXPECT_EQ(engine.WaitExit(5), 0) << engine.Output();
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(took, 3.0);
}

// Typing the predicted move turns the ponder search into the real search.
TEST(ConsoleGame, PredictedMoveAtATerminalIsAPonderHit) {
  const std::string dir = MakeTempDirectory();
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, dir, true);
  engine.Send("st 1\ne4\n");
  ASSERT_TRUE(engine.WaitForText(" [pondering]", 30)) << engine.Output();
  const std::string& out = engine.Output();
  const size_t end = out.find(" [pondering]");
  const size_t start = out.rfind("White(2): ", end) + 10;
  engine.Send(out.substr(start, end - start) + "\n");
  EXPECT_TRUE(engine.WaitForText("predicted move made.", 10)) << engine.Output();
  EXPECT_TRUE(engine.WaitForText("Black(2): ", 10)) << engine.Output();
  engine.Send("quit\n");
  EXPECT_EQ(engine.WaitExit(10), 0);
}

TEST(ConsoleGame, EndOfPipedInputEndsTheProgramCleanly) {
  const std::string dir = MakeTempDirectory();
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, dir);
  engine.Send("ponder off\nsd 2\ne4\n");
  engine.CloseInput();
  EXPECT_EQ(engine.WaitExit(30), 0);
  EXPECT_NE(engine.Output().find("Black(1): "), std::string::npos);
}

// Analysis lasts until "exit" or the end of input, also when the input is a
// pipe (where a normal console search does not poll its input).
TEST(ConsoleGame, AnalysisOnPipedInputEndsAtExitOrEndOfInput) {
  const std::string dir = MakeTempDirectory();
  const struct {
    const char* input;
    const char* seen;  // printed before the end
  } cases[] = {
      {"analyze\nexit\nquit\n", "analyze complete.\n"},
      {"analyze\n", "Analyze Mode: type \"exit\" to terminate.\n"},
      {"analyze\ne4\nexit\nquit\n", "White(1): e4\n"},
  };
  for (const auto& c : cases) {
    EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, dir);
    engine.Send(c.input);
    engine.CloseInput();
    EXPECT_EQ(engine.WaitExit(60), 0) << c.input << engine.Output();
    EXPECT_NE(engine.Output().find(c.seen), std::string::npos) << c.input << engine.Output();
  }
}

}  // namespace
