// Numbering of the log and game-history files, and the repetition record of
// the engine's own move.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "board/board.h"
#include "board/make_move.h"
#include "board/notation.h"
#include "control/control_test_support.h"
#include "control/engine_move.h"
#include "control/game_files.h"
#include "control/game_state.h"
#include "control/setup.h"
#include "engine_process.h"
#include "search/search_globals.h"
#include "test_support.h"

namespace {

// Runs ChooseLogFileNumber on a scratch directory: LogDirectory points at a new temporary
// directory and NextLogNumber starts at 0, so the only logs there are those MakeLog writes.
class LogNumbering : public ::testing::Test {
 protected:
  void SetUp() override {
    snprintf(saved_, sizeof(saved_), "%s", LogDirectory);
    dir_ = MakeTempDirectory();
    snprintf(LogDirectory, sizeof(LogDirectory), "%s", dir_.c_str());
    NextLogNumber = 0;
  }
  void TearDown() override {
    snprintf(LogDirectory, sizeof(LogDirectory), "%s", saved_);
    NextLogNumber = 0;
  }
  // Only the number and the size matter: the file is named as the numbering expects, such as
  // log.004 for 4, and filled with that many 'x' characters.
  void MakeLog(int n, size_t bytes) {
    char path[256];
    snprintf(path, sizeof(path), "%s/log.%03d", dir_.c_str(), n);
    FILE* f = fopen(path, "w");
    fputs(std::string(bytes, 'x').c_str(), f);
    fclose(f);
  }
  std::string dir_;
  char saved_[kDirectorySize];
};

TEST_F(LogNumbering, ReusesAShortLastLogAndCountsOnAfterwards) {
  struct Case {
    size_t last_size;
    int expected;
  };
  // The limit lies between the two sizes. With logs 1 to 3 at 5000 bytes, a log.004 of 1299 bytes
  // is chosen again (4), while one of 1300 bytes counts as used and gives 5.
  for (const Case c : {Case{1299, 4}, Case{1300, 5}}) {
    // Each case needs an empty directory and a zero NextLogNumber. The calls of the case before
    // leave the counter set, and a set counter wins over what the directory holds.
    SetUp();
    for (int n = 1; n <= 3; n++) MakeLog(n, 5000);
    MakeLog(4, c.last_size);
    EXPECT_EQ(ChooseLogFileNumber(), c.expected) << c.last_size;
    // The test adds no file between the two calls, so this number comes from the counter: 5 after
    // a reused 4, or 6 after a new 5.
    EXPECT_EQ(ChooseLogFileNumber(), c.expected + 1) << "then the numbers run on";
  }
}

TEST_F(LogNumbering, EmptyDirectoryStartsAtOneAndAChosenNumberWins) {
  EXPECT_EQ(ChooseLogFileNumber(), 1);
  // A nonzero NextLogNumber is taken as it stands, without regard to the directory: 42 is returned
  // and 43 is left for the next call.
  NextLogNumber = 42;
  EXPECT_EQ(ChooseLogFileNumber(), 42);
  EXPECT_EQ(NextLogNumber, 43);
}

// The engine's move enters the repetition list once: one key, the position
// before the move, on the engine's side.
TEST(EngineMoveRecord, PositionBeforeTheMoveIsRecordedOnce) {
  EnsureBoardTables();
  // block0 is a global pointer that CompleteEngineMove works through, so it is turned to the test
  // block here and put back at the end for the tests that follow.
  SearchBlock* saved_block = block0;
  block0 = TestBlock();
  SetStandardStartPosition(block0);
  block0->ply_state[0] = PlyState{0, {3, 3}, 0};
  RebuildDerivedBoardData(block0);
  // Taken once the derived data is rebuilt and before the move is played, since this is the key
  // that the repetition list must hold afterwards.
  const uint64_t before = block0->position.hash_key;
  const int saved_moves = MovesToTimeControl, saved_clock = EngineClock;
  GameWtm = 1;
  MoveNumber = 1;
  char text[] = "Nf3";
  const MoveCode move = ParseMoveText(block0, text, 0, 1, 1, 0);
  ASSERT_NE(move, 0);
  // The move to play is handed over as a finished search would leave it: in slot 1 of the line at
  // ply 0, with length 1. CompleteEngineMove can then be tested without a search.
  block0->pv[0].moves[1] = move;
  block0->pv[0].length = 1;
  // Equal start and end times make the time used by the search zero.
  SearchStartTime = SearchEndTime = 0;
  StdoutCapture capture;
  CompleteEngineMove(0);
  const std::string out = capture.Finish();
  EXPECT_NE(out.find("White(1): Nf3"), std::string::npos) << out;
  // The lists are indexed by side, 1 for White as in GameWtm. White's list gets its one entry at
  // index 0, and Black's stays empty.
  EXPECT_EQ(block0->rep_index[1], 1);
  EXPECT_EQ(block0->rep_list[1][0], before);
  EXPECT_EQ(block0->rep_index[0], 0);
  EXPECT_EQ(GameWtm, 0);
  // Black's reply still belongs to move 1, so only the side to move changes.
  EXPECT_EQ(MoveNumber, 1);
  GameWtm = 1;
  MoveNumber = 1;
  MovesToTimeControl = saved_moves;
  EngineClock = saved_clock;
  MovePlayedInGame = 0;
  block0 = saved_block;
}

// A draw the engine's own move brings about is claimed after the move: an
// interface judges the claim on the position it has.
TEST(EngineMoveRecord, RepetitionClaimFollowsTheMoveInXboardMode) {
  EnsureBoardTables();
  SearchBlock* saved_block = block0;
  block0 = TestBlock();
  SetStandardStartPosition(block0);
  block0->ply_state[0] = PlyState{0, {3, 3}, 0};
  RebuildDerivedBoardData(block0);
  block0->rep_index[0] = block0->rep_index[1] = 0;
  const int saved_moves = MovesToTimeControl, saved_clock = EngineClock;
  GameWtm = 1;
  MoveNumber = 1;
  // The knights go out and back twice. The start position stands at the beginning, again after
  // four half-moves, and for the third time after the eighth, the Ng8 left to the engine. These
  // seven half-moves leave Black to move.
  for (const char* played : {"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1"}) {
    char text[8];
    snprintf(text, sizeof(text), "%s", played);
    const MoveCode move = ParseMoveText(block0, text, 0, GameWtm, 1, 0);
    ASSERT_NE(move, 0) << played;
    PlayMoveAtRoot(block0, move, GameWtm);
    GameWtm = !GameWtm;
  }
  char text[] = "Ng8";
  const MoveCode move = ParseMoveText(block0, text, 0, GameWtm, 1, 0);
  ASSERT_NE(move, 0);
  block0->pv[0].moves[1] = move;
  block0->pv[0].length = 1;
  SearchStartTime = SearchEndTime = 0;
  XboardMode = 1;
  StdoutCapture capture;
  CompleteEngineMove(0);
  const std::string out = capture.Finish();
  // The line end is part of both patterns, so the move and the claim must each close their own
  // line, as a program reading the output line by line needs.
  const size_t moved = out.find("move Ng8\n");
  const size_t claim = out.find("1/2-1/2 {Drawn by 3-fold repetition}\n");
  ASSERT_NE(moved, std::string::npos) << out;
  ASSERT_NE(claim, std::string::npos) << out;
  EXPECT_LT(moved, claim) << out;
  XboardMode = 0;
  // The draw scores and repetition counts are cleared along with the mode, so nothing of this
  // drawn game reaches a later test.
  DrawScoreBySide[0] = DrawScoreBySide[1] = 0;
  block0->rep_index[0] = block0->rep_index[1] = 0;
  GameWtm = 1;
  MoveNumber = 1;
  MovesToTimeControl = saved_moves;
  EngineClock = saved_clock;
  MovePlayedInGame = 0;
  block0 = saved_block;
}

// After the engine's move, insufficient material is claimed only where no
// mate can arise: into K+N v K, not into K+N v K+B. The search value is set to
// the draw score, as when the search meets a repetition.
TEST(EngineMoveRecord, MaterialClaimOnlyWhereMateIsImpossible) {
  EnsureBoardTables();
  SearchBlock* saved_block = block0;
  const int saved_moves = MovesToTimeControl, saved_clock = EngineClock;
  const struct {
    const char* fen;
    bool claim;
  } cases[] = {
      {"4k3/8/8/8/8/2r5/8/1N2K2b w - -", false},  // Nxc3 leaves K+N v K+B
      {"4k3/8/8/8/8/2r5/8/1N2K3 w - -", true},    // Nxc3 leaves K+N v K
  };
  for (const auto& c : cases) {
    block0 = TestBlock();
    GameWtm = SetupFen(block0, c.fen);
    MoveNumber = 1;
    // With both draw scores and the search value at 0, the value equals the draw score in both
    // cases. Only the material left on the board can then decide whether a claim appears.
    DrawScoreBySide[0] = DrawScoreBySide[1] = 0;
    LastSearchValue = 0;
    char text[] = "Nxc3";
    const MoveCode move = ParseMoveText(block0, text, 0, GameWtm, 1, 0);
    ASSERT_NE(move, 0) << c.fen;
    block0->pv[0].moves[1] = move;
    block0->pv[0].length = 1;
    SearchStartTime = SearchEndTime = 0;
    XboardMode = 1;
    StdoutCapture capture;
    CompleteEngineMove(0);
    const std::string out = capture.Finish();
    XboardMode = 0;
    EXPECT_NE(out.find("move Nxc3\n"), std::string::npos) << out;
    // Compares presence with the expected flag, so one line checks both that the claim is made and
    // that it is held back.
    EXPECT_EQ(out.find("1/2-1/2 {Insufficient material}\n") != std::string::npos, c.claim) << c.fen << "\n" << out;
  }
  GameWtm = 1;
  MoveNumber = 1;
  MovesToTimeControl = saved_moves;
  EngineClock = saved_clock;
  MovePlayedInGame = 0;
  LastSearchValue = 0;
  block0 = saved_block;
}

}  // namespace
