// The game-record commands run in the test process on block 0, with a
// scratch game-history file.
#include "control/game_record_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "control/control_test_support.h"
#include "control/engine_process.h"
#include "control/game_history.h"
#include "control/game_state.h"
#include "control/interpreter.h"
#include "control/pgn_tags.h"
#include "control/setup.h"
#include "test_support.h"

namespace {

// The commands work on process-wide state (GameWtm, MoveNumber, SetupText, PgnTags,
// GameHistoryFile) and on the shared block 0, so the fixture sets that state before each test and
// puts it back afterwards.
class GameRecordCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_ = TestBlock();
    dir_ = MakeTempDirectory();
    // NewGame leaves the tags alone, so tags stored by a test last until TearDown copies these
    // back.
    saved_tags_ = PgnTags;
    NewGame();
  }
  // A fresh game and history file.
  void NewGame() {
    // Null on the first call of a test. Later calls, one per case in a loop, close the old
    // temporary file and with it drop the records of the case before.
    if (history_) fclose(history_);
    history_ = tmpfile();
    GameHistoryFile = history_;
    SetupText[0] = 0;
    ResetToStartPosition(tree_);
    GameWtm = 1;
    MoveNumber = 1;
    snprintf(ResultText, sizeof(ResultText), "*");
  }
  void TearDown() override {
    // The global is cleared before the file is closed, so it does not keep pointing at a closed
    // stream.
    GameHistoryFile = nullptr;
    fclose(history_);
    history_ = nullptr;
    PgnTags = saved_tags_;
    SetupText[0] = 0;
    ResetToStartPosition(tree_);
    GameWtm = 1;
    MoveNumber = 1;
    RestoreConsole();
  }
  std::string Run(const std::string& line, int* result = nullptr) { return DispatchCaptured(tree_, line, result); }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    FILE* f = fopen(path.c_str(), "w");
    fputs(text.c_str(), f);
    fclose(f);
    return path;
  }
  // The FEN tag and movetext of a savegame to the screen.
  std::string SavedGame() {
    const std::string out = Run("savegame");
    // Cutting from the Result tag leaves out the tags before it, so the expected texts hold just
    // the result, the set-up tags and the moves.
    const size_t from = out.find("[Result ");
    return out.substr(from, out.find("PGN save complete.\n") - from);
  }
  // A line that is no command is a move, played as the game loop plays it.
  void RunOrPlay(const std::string& line) {
    // DispatchCommandLine gets no text argument: it reads the line from this global buffer.
    snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "%s", line.c_str());
    StdoutCapture capture;
    if (DispatchCommandLine(tree_) != kNotACommand) return;
    char text[64];
    snprintf(text, sizeof(text), "%s", line.c_str());
    const MoveCode move = ParseMoveText(tree_, text, 0, GameWtm, 0, 0);
    ASSERT_NE(move, 0) << line;
    // Short algebraic text depends on the position before the move, so the record must be written
    // before PlayMoveAtRoot changes the board.
    WriteGameHistoryRecord(CurrentHistoryRecordIndex(), MoveToShortAlgebraic(tree_, move, 0, GameWtm));
    PlayMoveAtRoot(tree_, move, GameWtm);
    GameWtm = !GameWtm;
    // The number goes up when the turn comes back to White: after e4 it is still 1 with Black to
    // move, after e5 it is 2.
    if (GameWtm) MoveNumber++;
  }
  SearchBlock* tree_ = nullptr;
  std::string dir_;
  FILE* history_ = nullptr;
  PgnTagTexts saved_tags_;
};

TEST_F(GameRecordCommands, ReadaAppendsToTheGame) {
  const std::string first = Write("a.pgn", "1. e4 e5 *\n");
  const std::string second = Write("b.pgn", "2. Nf3 Nc6 3. Bb5 *\n");
  EXPECT_EQ(Run("read " + first), "e4 e5 NOTICE: 59 moves to next time control\n\n");
  // The count falls with full moves: 59 after 1... e5, 58 after 2... Nc6. The lone 3. Bb5 does not
  // lower it.
  EXPECT_EQ(Run("reada " + second), "Nf3 Nc6 Bb5 NOTICE: 58 moves to next time control\n\n");
  EXPECT_EQ(GameWtm, 0);
  EXPECT_EQ(MoveNumber, 3);
  EXPECT_EQ(SavedGame(), "[Result \"*\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 *\n");
  EXPECT_EQ(Run("history"),
            "    white       black\n  1  e4          e5        \n  2  Nf3         Nc6       \n"
            "  3  Bb5         ...\n");
  // A read that fails to open its file must leave the current game as it was, still at move 3.
  EXPECT_EQ(Run("read " + dir_ + "/none.pgn"), "file " + dir_ + "/none.pgn does not exist.\n");
  EXPECT_EQ(MoveNumber, 3);
}

// When a half-move has no record, the saved game must start behind that gap: the FEN tag gives the
// position there and the earlier moves go into a brace comment. In "gap", "mn 5" after e4 leaves
// the half-moves from 1... to 4... empty, so the movetext is "{1. e4} 5... e5".
TEST_F(GameRecordCommands, SavedGameStartsAfterTheLastRecordWithoutAMove) {
  struct Case {
    const char* name;
    const char* lines;  // run one by one
    const char* saved;
  };
  const Case cases[] = {
      {"set-up", "setboard 4k3/8/8/8/8/8/4P3/4K3 w|e4|Kd7",
       "[Result \"*\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n[SetUp \"1\"]\n\n1. e4 Kd7 *\n"},
      {"black first", "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -|e5",
       "[Result \"*\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1\"]\n[SetUp \"1\"]\n\n"
       "1... e5 *\n"},
      {"pass", "e4|e5|black|Nf6",
       "[Result \"*\"]\n[FEN \"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2\"]\n[SetUp \"1\"]\n\n"
       "{1. e4 e5 2. pass} 2... Nf6 *\n"},
      {"gap", "e4|mn 5|e5",
       "[Result \"*\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 5\"]\n[SetUp \"1\"]\n\n"
       "{1. e4} 5... e5 *\n"},
  };
  for (const Case& c : cases) {
    NewGame();
    const std::string lines = c.lines;
    // Splits at the bars. For "e4|mn 5|e5", 10 characters long, the pieces start at 0, 3 and 8;
    // after the last one, at becomes 11 and the loop ends.
    for (size_t at = 0; at <= lines.size();) {
      const size_t bar = lines.find('|', at);
      RunOrPlay(lines.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
      at = bar == std::string::npos ? lines.size() + 1 : bar + 1;
    }
    EXPECT_EQ(SavedGame(), c.saved) << c.name;
  }
}

TEST_F(GameRecordCommands, LoadInputAndUsageLines) {
  const std::string suite = Write("suite.epd",
                                  "title first one\nsetboard 8/8/8/8/8/8/8/K6k w\n"
                                  "title second one\nsetboard 8/8/8/8/8/8/8/KQ5k w\n");
  Run("load " + suite + " second");
  // Only the second position of the suite has a queen, so the count shows which title was matched.
  EXPECT_EQ(tree_->position.counts[kWhite][kQueen], 1);
  EXPECT_EQ(Run("load " + suite), "usage:  load <file> <title>\n");
  EXPECT_EQ(Run("load " + dir_ + "/none second"), "file does not exist.\n");
  EXPECT_EQ(Run("input"), "usage:  input <filename>\n");
  EXPECT_EQ(Run("input " + dir_ + "/none"), "file does not exist.\n");
  EXPECT_EQ(InputStream, ConsoleInput);
  int result = 0;
  // Set by hand to stand for a running search. TearDown does not reset it, so the test has to
  // clear it itself.
  ThinkingFlag = 1;
  for (const char* busy : {"read", "reada", "load a b", "input a", "savepos"}) {
    Run(busy, &result);
    EXPECT_EQ(result, kRefusedBusy) << busy;
  }
  // Storing a tag is still accepted during a search, unlike the commands above.
  Run("pgn Event Busy Day", &result);
  EXPECT_EQ(result, kHandled);
  ThinkingFlag = 0;
  // The stored value has a blank after each word, the last one included.
  EXPECT_STREQ(PgnTags.event, "Busy Day ");
}

TEST_F(GameRecordCommands, GoGivesTheEngineTheSideToMove) {
  // The engine's name starts on Black while White is to move, so "go" has to exchange the two
  // names.
  StorePgnTagText(PgnTags.white, "unknown");
  StorePgnTagText(PgnTags.black, "Vorlan 22.8 KT");
  int result = 0;
  Run("go", &result);
  EXPECT_EQ(result, kThinkNow);
  EXPECT_STREQ(PgnTags.white, "Vorlan 22.8 KT");
  EXPECT_STREQ(PgnTags.black, "unknown");
  // Run only dispatches and no search follows, so White is still to move. A second request must
  // not swap the names back.
  Run("move");
  EXPECT_STREQ(PgnTags.white, "Vorlan 22.8 KT");
}

}  // namespace
