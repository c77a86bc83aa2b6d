// A whole xboard session through pipes: the handshake, ping ordering, force
// and go, pondering with a hit and a miss, draw and mate results, taking
// moves back, set-up, analysis and the end of the session; a ponder hit that
// comes with force. Each step ends
// with a ping, so the text compared is everything the engine wrote for it.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "control/position_save.h"
#include "control/setup.h"
#include "engine_process.h"
#include "test_support.h"

namespace {

// "stat01: " with four numbers and the 20 legal moves of either side's first
// move. Checked by hand: <regex> trips a false uninitialized-use warning of the
// compiler in the sanitizer build.
bool IsStartStatusLine(const std::string& text) {
  const std::string head = "stat01: ", tail = " 20\n";
  if (text.compare(0, head.size(), head) != 0 || text.size() < head.size() + tail.size()) return false;
  if (text.compare(text.size() - tail.size(), tail.size(), tail) != 0) return false;
  const std::string numbers = text.substr(head.size(), text.size() - head.size() - tail.size());
  int count = 0;
  for (size_t at = 0; at <= numbers.size(); count++) {
    size_t end = numbers.find(' ', at);
    if (end == std::string::npos) end = numbers.size();
    if (end == at) return false;
    for (size_t i = at; i < end; i++)
      if (!isdigit(static_cast<unsigned char>(numbers[i]))) return false;
    at = end + 1;
  }
  return count == 4;
}

class XboardSession : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureBoardTables();
    dir_ = MakeTempDirectory();
    engine_ = std::make_unique<EngineProcess>(std::vector<std::string>{},
                                              std::vector<std::string>{"VORLAN_LOG_PATH=" + dir_}, dir_);
    ASSERT_TRUE(engine_->WaitForText("White(1): ", 10)) << engine_->Output();
    // The banner: "Vorlan v<version> (<n> cpus)".
    const std::string out = engine_->Output();
    const size_t v = out.find("Vorlan v");
    ASSERT_NE(v, std::string::npos) << out;
    const size_t end = out.find('\n', v);
    const std::string line = out.substr(v + 8, end == std::string::npos ? std::string::npos : end - v - 8);
    const size_t open = line.rfind(" (");
    ASSERT_NE(open, std::string::npos) << line;
    version_ = line.substr(0, open);
    cpus_ = line.substr(open + 2, line.find(' ', open + 2) - open - 2);
    ASSERT_EQ(line.substr(open), " (" + cpus_ + " cpus)") << line;
  }
  // Sends lines and a ping; returns what the engine wrote up to the pong.
  std::string Step(const std::string& lines, double seconds = 30) {
    const std::string pong = "pong " + std::to_string(++ping_) + "\n";
    engine_->Mark();
    const size_t from = engine_->MarkPosition();
    engine_->Send(lines + "ping " + std::to_string(ping_) + "\n");
    EXPECT_TRUE(engine_->WaitForText(pong, seconds)) << engine_->Output().substr(from);
    std::string text = engine_->Output().substr(from);
    const size_t end = text.find(pong);
    return end == std::string::npos ? text : text.substr(0, end);
  }
  // The text of a "move %s" line, or empty.
  static std::string MoveOf(const std::string& text) {
    const size_t at = text.find("move ");
    if (at == std::string::npos) return "";
    return text.substr(at + 5, text.find('\n', at) - at - 5);
  }
  std::string Log() { return ReadTextFile(dir_ + "/log.001"); }
  // The hint once the engine ponders: until it has chosen its predicted move
  // (a line waiting at the start of a cycle, or a short search for a move to
  // ponder on a loaded machine), hint truthfully answers "none".
  std::string HintWhilePondering() {
    std::string text;
    for (int i = 0; i < 100; i++) {
      text = Step("hint\n");
      if (text != "Hint: none\n") break;
      usleep(100000);
    }
    return text;
  }

  std::string dir_, version_, cpus_;
  std::unique_ptr<EngineProcess> engine_;
  int ping_ = 0;
};

TEST_F(XboardSession, PlaysThroughTheProtocolWithExactReplies) {
  // Handshake.
  const std::string banner = "Vorlan v" + version_ + " (" + cpus_ + " cpus)";
  EXPECT_EQ(Step("xboard\nprotover 2\n"), "\ntellicsnoalias set 1 " + banner +
                                              "\ntellicsnoalias kibitz Hello from Vorlan v" + version_ + "! (" + cpus_ +
                                              " cpus)\n"
                                              "feature ping=1 setboard=1 san=1 time=1 draw=1\n"
                                              "feature sigint=0 sigterm=0 reuse=1 analyze=1\n"
                                              "feature myname=\"Vorlan-" +
                                              version_ +
                                              "\" name=1\n"
                                              "feature playother=1 colors=0\n"
                                              "feature variants=\"normal,nocastle\"\n"
                                              "feature done=1\n");
  EXPECT_EQ(Step("protover 1\nprotover 4\n"), "ERROR, bogus xboard protocol version received.\n");
  EXPECT_EQ(Step("xboard\n.\n"), "stat01: 0 0 0 0 0\n") << "a second xboard is silent; idle status";
  // A new game; the variant words of the feature list neither think nor move.
  EXPECT_EQ(Step("new\nvariant normal\nvariant nocastle\nresult 1/2-1/2\n"),
            "tellicsnoalias set 1 " + banner + "\ncommand=[variant normal]\ncommand=[variant nocastle]\n");
  // The interface names the opponent; the greeting goes to the server.
  EXPECT_EQ(Step("name Opponent\n"),
            "tellicsnoalias kibitz Hello from Vorlan v" + version_ + "! (" + cpus_ + " cpus)\n");

  // go: the ping sent while the engine thinks is answered after its move.
  SearchBlock* tree = TestBlock();
  SetStandardStartPosition(tree);
  tree->ply_state[0] = PlyState{0, {3, 3}, 0};
  RebuildDerivedBoardData(tree);
  std::string text = Step("hash 64M\nst 1\ngo\n");
  const std::string first = MoveOf(text);
  EXPECT_EQ(text, "move " + first + "\n");
  char buffer[64];
  snprintf(buffer, sizeof(buffer), "%s", first.c_str());
  MoveCode m = ParseMoveText(tree, buffer, 0, 1, 1, 0);
  ASSERT_NE(m, 0) << first;
  PlayMoveAtRoot(tree, m, 1);

  // Pondering: ping is answered at once, hint names the predicted move, and
  // playing it is a ponder hit: the engine answers without a new search.
  EXPECT_EQ(Step("ping 100\n"), "pong 100\n");
  text = HintWhilePondering();
  ASSERT_EQ(text.rfind("Hint: ", 0), 0u) << text;
  const std::string predicted = text.substr(6, text.size() - 7);
  snprintf(buffer, sizeof(buffer), "%s", predicted.c_str());
  m = ParseMoveText(tree, buffer, 0, 0, 1, 0);
  ASSERT_NE(m, 0) << predicted;
  PlayMoveAtRoot(tree, m, 0);
  text = Step(predicted + "\n");
  const std::string second = MoveOf(text);
  EXPECT_EQ(text, "move " + second + "\n");
  EXPECT_EQ(CountOccurrences(Log(), "predicted move made."), 1);
  snprintf(buffer, sizeof(buffer), "%s", second.c_str());
  m = ParseMoveText(tree, buffer, 0, 1, 1, 0);
  ASSERT_NE(m, 0) << second;
  PlayMoveAtRoot(tree, m, 1);

  // A ponder miss: another legal move stops the ponder search and is played.
  text = HintWhilePondering();
  ASSERT_EQ(text.rfind("Hint: ", 0), 0u) << text;
  MoveCode moves[256];
  const int n = GenerateLegalMoves(tree, 0, 0, moves);
  std::string other;
  for (int i = 0; i < n && other.empty(); i++) {
    const std::string san = MoveToShortAlgebraic(tree, moves[i], 0, 0);
    if ("Hint: " + san + "\n" != text) other = san;
  }
  text = Step(other + "\n");
  EXPECT_EQ(text, "move " + MoveOf(text) + "\n");
  EXPECT_FALSE(MoveOf(text).empty());
  EXPECT_EQ(CountOccurrences(Log(), "predicted move made."), 1) << "a miss is no hit";

  // force: moves are only recorded; the third repetition is claimed.
  EXPECT_EQ(Step("new\nforce\nNf3\nNf6\nNg1\nNg8\nNf3\nNf6\nNg1\n"), "tellicsnoalias set 1 " + banner + "\n");
  EXPECT_EQ(Step("Ng8\n"), "1/2-1/2 {Drawn by 3-fold repetition}\n");

  // undo and remove replay the game-history file.
  EXPECT_EQ(Step("new\nforce\ne4\ne5\nNf3\nundo\n"), "tellicsnoalias set 1 " + banner +
                                                         "\n"
                                                         "NOTICE: 59 moves to next time control\n");
  EXPECT_EQ(Step("Nf6\n"), "Illegal move: Nf6\n") << "White is to move again";
  EXPECT_EQ(Step("remove\n"), "NOTICE: 60 moves to next time control\n");
  EXPECT_EQ(Step("e5\nd4\n"), "Illegal move: e5\n") << "back at the start position";

  // Analysis: "." answers with a status line, moves are played, exit ends it.
  text = Step("new\nforce\nanalyze\n");
  EXPECT_EQ(text, "tellicsnoalias set 1 " + banner + "\nAnalyze Mode: type \"exit\" to terminate.\n");
  usleep(300000);
  text = Step(".\n");
  EXPECT_TRUE(IsStartStatusLine(text)) << text;
  EXPECT_EQ(Step("e4\n"), "");
  usleep(300000);
  text = Step(".\n");
  EXPECT_TRUE(IsStartStatusLine(text)) << text;
  EXPECT_EQ(Step("exit\n"), "analyze complete.\n");
  EXPECT_EQ(Step("e4\ne5\n"), "Illegal move: e4\n") << "e4 was played in analysis";

  // setboard, then go: a mate is played with its result line.
  EXPECT_EQ(Step("setboard 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1\nsd 4\ngo\n"), "move Rd8#\n1-0 {White mates}\n");

  // The game's result; then quit ends the program.
  EXPECT_EQ(Step("result 1-0 {White mates}\n"), "");
  engine_->Send("quit\n");
  EXPECT_EQ(engine_->WaitExit(10), 0);
}

// The end of input while the engine ponders or analyses ends the program at
// once, whatever the search is doing.
TEST_F(XboardSession, EndOfInputWhilePonderingOrAnalysingEndsAtOnce) {
  Step("xboard\nprotover 2\nnew\nst 1\ngo\n");
  engine_->CloseInput();
  EXPECT_EQ(engine_->WaitExit(5), 0) << engine_->Output();

  engine_ = std::make_unique<EngineProcess>(std::vector<std::string>{},
                                            std::vector<std::string>{"VORLAN_LOG_PATH=" + dir_}, dir_);
  ping_ = 0;
  Step("xboard\nprotover 2\nanalyze\n");
  engine_->CloseInput();
  EXPECT_EQ(engine_->WaitExit(5), 0) << engine_->Output();
}

// A ping read while the engine thinks, also after an "exit", is answered after
// the move even when the input ends before the search does, and before the
// program ends on a quit.
TEST_F(XboardSession, PingBeforeTheEndOfInputIsAnswered) {
  for (const char* lines : {"exit\nping 99\n", "ping 99\n", "ping 99\nquit\n"}) {
    engine_ = std::make_unique<EngineProcess>(std::vector<std::string>{},
                                              std::vector<std::string>{"VORLAN_LOG_PATH=" + dir_}, dir_);
    ping_ = 0;
    Step("xboard\nprotover 2\nnew\nst 60\n");
    engine_->Mark();
    engine_->Send("go\n");
    // "." is answered by a status line only while the search runs.
    bool thinking = false;
    for (int i = 0; i < 120 && !thinking; i++) {
      engine_->Send(".\n");
      thinking = engine_->WaitForText("stat01:", 0.5);
    }
    ASSERT_TRUE(thinking) << engine_->Output();
    engine_->Mark();
    const size_t from = engine_->MarkPosition();
    engine_->Send(lines);
    engine_->CloseInput();
    EXPECT_EQ(engine_->WaitExit(120), 0) << lines << engine_->Output();
    const std::string out = engine_->Output().substr(from);
    const size_t move = out.find("move ");
    const size_t pong = out.find("pong 99\n");
    ASSERT_NE(pong, std::string::npos) << lines << out;
    // quit abandons the search: no move, but the ping is still answered
    if (move != std::string::npos) {
      EXPECT_LT(move, pong) << lines << out;
    }
  }
}

// mn accepts only move numbers a game can reach: the game-history offsets of
// a huge number stay in range and taking back still works.
TEST_F(XboardSession, MoveNumberIsClampedAndTakeBackStillWorks) {
  Step("xboard\nprotover 2\nnew\nforce\n");
  EXPECT_EQ(Step("mn 2147483647\nmn -5\nmn 12\n"), "");
  const std::string log = Log();
  EXPECT_NE(log.find("move number set to 9999\n"), std::string::npos) << log;
  EXPECT_NE(log.find("move number set to 1\n"), std::string::npos) << log;
  EXPECT_EQ(Step("mn 2147483647\ne4\n"), "");
  std::ifstream history(dir_ + "/game.001", std::ios::ate | std::ios::binary);
  EXPECT_EQ(static_cast<long>(history.tellg()), 10L * (2 * 9999 - 1)) << "record of White's move 9999";
  // The replay stops at the records never written and leaves the start.
  EXPECT_EQ(Step("undo\n"), "NOTICE: 60 moves to next time control\n");
  EXPECT_EQ(Step("e5\n"), "Illegal move: e5\n");
}

// hint names only the prediction for the position on the board: while the
// engine thinks on its own move, and after a new game, it answers "none" until
// the engine ponders again.
TEST_F(XboardSession, HintNamesNoMoveOfAPositionThatIsGone) {
  Step("xboard\nprotover 2\n");
  const auto expect_hint_none = [](const std::string& text, bool with_move) {
    EXPECT_EQ(CountOccurrences(text, "Hint: "), 1) << text;
    EXPECT_NE(text.find("Hint: none\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("move ") != std::string::npos, with_move) << text;
  };
  for (const char* opening : {"e4", "d4"}) {
    SCOPED_TRACE(opening);
    // Read in the engine's own search of a new game, or once it has moved.
    expect_hint_none(Step(std::string("new\nhard\nst 1\n") + opening + "\nhint\n"), true);
    const std::string hint = HintWhilePondering();
    ASSERT_EQ(hint.rfind("Hint: ", 0), 0u) << hint;
    ASSERT_NE(hint, "Hint: none\n");
    // A ponder hit: the search goes on as the engine's own.
    expect_hint_none(Step(hint.substr(6, hint.size() - 7) + "\nhint\n"), true);
    ASSERT_NE(HintWhilePondering(), "Hint: none\n");
    expect_hint_none(Step("new\nhint\n"), false);
  }
  engine_->Send("quit\n");
  EXPECT_EQ(engine_->WaitExit(10), 0);
}

// An interface may send the predicted move and force in one write (when that
// move ends the game, say). The move is the opponent's whatever force does to
// the search: it stays on the engine's board and in its record, as after a
// ponder miss.
TEST_F(XboardSession, PonderHitFollowedByForceKeepsTheOpponentsMove) {
  Step("xboard\nprotover 2\n");
  SearchBlock* tree = TestBlock();
  for (const char* opening : {"e4", "d4", "c4", "Nf3"}) {
    SCOPED_TRACE(opening);
    SetStandardStartPosition(tree);
    tree->ply_state[0] = PlyState{0, {3, 3}, 0};
    RebuildDerivedBoardData(tree);
    std::vector<std::string> played;
    int wtm = 1;
    auto play = [&](const std::string& san) {
      char buffer[64];
      snprintf(buffer, sizeof(buffer), "%s", san.c_str());
      const MoveCode m = ParseMoveText(tree, buffer, 0, wtm, 1, 0);
      ASSERT_NE(m, 0) << san;
      PlayMoveAtRoot(tree, m, wtm);
      played.push_back(san);
      wtm = !wtm;
    };
    play(opening);
    const std::string reply = MoveOf(Step(std::string("new\nhard\nst 1\n") + opening + "\n"));
    play(reply);
    const std::string hint = HintWhilePondering();
    ASSERT_EQ(hint.rfind("Hint: ", 0), 0u) << hint;
    const std::string predicted = hint.substr(6, hint.size() - 7);
    play(predicted);
    // Whether the engine still answers is the search's business; if it
    // does, its move is on its board too.
    const std::string answer = MoveOf(Step(predicted + "\nforce\n"));
    if (!answer.empty()) play(answer);

    char fen[128];
    FormatPositionFen(tree, wtm, fen, sizeof(fen));
    std::string history = "    white       black\n";
    for (size_t i = 0; i < played.size(); i++) {
      char cell[32];
      if (i % 2 == 0) {
        snprintf(cell, sizeof(cell), "%3d", static_cast<int>(i / 2 + 1));
        history += cell;
      }
      snprintf(cell, sizeof(cell), "  %-10s", played[i].c_str());
      history += cell;
      if (i % 2 == 1) history += "\n";
    }
    if (played.size() % 2) history += "  ...\n";
    EXPECT_EQ(Step("force\nsavepos\nhistory\n"), std::string("setboard ") + fen + "\nFEN save complete.\n" + history);
  }
  engine_->Send("quit\n");
  EXPECT_EQ(engine_->WaitExit(10), 0);
}

}  // namespace
