// Numbering of the log and game-history files, engines that share one log
// directory, and the repetition record of the engine's own move.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

// Engines that share one log directory, as two copies started by one
// interface: each keeps a numbered pair of files of its own.
class SharedLogDirectory : public ::testing::Test {
 protected:
  std::unique_ptr<EngineProcess> Start() {
    return std::make_unique<EngineProcess>(std::vector<std::string>{}, std::vector<std::string>{"VORLAN_LOG_PATH=."},
                                           dir_);
  }
  // Sends lines and waits until the engine has answered them all; answers
  // what they printed.
  std::string Converse(EngineProcess& engine, const std::string& lines) {
    const std::string pong = "pong " + std::to_string(++pings_) + "\n";
    engine.Mark();
    engine.Send(lines + "ping " + std::to_string(pings_) + "\n");
    EXPECT_TRUE(engine.WaitForText(pong, 60)) << engine.Output();
    const std::string& out = engine.Output();
    const size_t end = out.find(pong, engine.MarkPosition());
    return end == std::string::npos ? out.substr(engine.MarkPosition())
                                    : out.substr(engine.MarkPosition(), end - engine.MarkPosition());
  }
  void Quit(EngineProcess& engine) {
    engine.Send("quit\n");
    EXPECT_EQ(engine.WaitExit(60), 0) << engine.Output();
  }
  // a plays 1. e4 e5 2. Nf3 and b 1. d4 Nf6, in force mode; each one's
  // history must be its own game. Both quit.
  void PlayBothGamesAndQuit(EngineProcess& a, EngineProcess& b);
  static std::string Name(const char* kind, int n) {
    char name[32];
    snprintf(name, sizeof(name), "%s.%03d", kind, n);
    return name;
  }
  std::string File(const char* kind, int n) { return ReadTextFile(dir_ + "/" + Name(kind, n)); }
  // The names of the numbered pairs 1 to count.
  static std::set<std::string> Pairs(int count) {
    std::set<std::string> names;
    for (int n = 1; n <= count; n++)
      for (const char* kind : {"log", "game"}) names.insert(Name(kind, n));
    return names;
  }
  // The moves a log echoes must be those of its game file, and no others.
  void ExpectPair(int n, const std::string& game, const std::vector<std::string>& logged, const std::string& foreign) {
    EXPECT_EQ(File("game", n), game) << n;
    const std::string log = File("log", n);
    for (const std::string& line : logged) EXPECT_EQ(CountOccurrences(log, line), 1) << n << " " << line << "\n" << log;
    EXPECT_EQ(log.find(foreign), std::string::npos) << n << "\n" << log;
  }
  std::string dir_ = MakeTempDirectory();
  int pings_ = 0;
};

const char kHeader[] = "    white       black\n";
const char kE4History[] = "  1  e4          e5        \n  2  Nf3         ...\n";
const char kE4Record[] = "       e4\n       e5\n      Nf3\n";
const std::vector<std::string> kE4Log = {"\nWhite(1): e4\n", "\nBlack(1): e5\n", "\nWhite(2): Nf3\n"};
const char kD4History[] = "  1  d4          Nf6       \n";
const char kD4Record[] = "       d4\n      Nf6\n";
const std::vector<std::string> kD4Log = {"\nWhite(1): d4\n", "\nBlack(1): Nf6\n"};

void SharedLogDirectory::PlayBothGamesAndQuit(EngineProcess& a, EngineProcess& b) {
  Converse(a, "xboard\nforce\ne4\ne5\nNf3\n");
  Converse(b, "xboard\nforce\nd4\nNf6\n");
  EXPECT_EQ(Converse(a, "history\n"), kHeader + std::string(kE4History));
  EXPECT_EQ(Converse(b, "history\n"), kHeader + std::string(kD4History));
  Quit(a);
  Quit(b);
}

// Both engines choose number 1 at once (the first's log, if it came first,
// is small enough to be reused); one of them must pass on to number 2. The
// race is run a few times over.
TEST_F(SharedLogDirectory, EnginesStartedTogetherKeepAPairEach) {
  for (int round = 0; round < 4; round++) {
    dir_ = MakeTempDirectory();
    auto a = Start();
    auto b = Start();
    PlayBothGamesAndQuit(*a, *b);
    EXPECT_EQ(DirectoryEntries(dir_), Pairs(2));
    const bool a_first = File("game", 1) == kE4Record;
    ExpectPair(a_first ? 1 : 2, kE4Record, kE4Log, "): d4\n");
    ExpectPair(a_first ? 2 : 1, kD4Record, kD4Log, "): e4\n");
  }
}

// The first engine's log is still small when the second starts: it is not
// reused while its engine holds it. A new game then takes the next number
// only if no other engine holds it, and counts on from the one it took.
TEST_F(SharedLogDirectory, ALaterEngineAndNewGamesPassOverHeldNumbers) {
  auto a = Start();
  Converse(*a, "xboard\nforce\ne4\ne5\nNf3\n");
  ASSERT_LT(File("log", 1).size(), 1300u);
  auto b = Start();
  Converse(*b, "xboard\nforce\nd4\nNf6\n");
  EXPECT_EQ(Converse(*a, "history\n"), kHeader + std::string(kE4History));
  EXPECT_EQ(Converse(*b, "history\n"), kHeader + std::string(kD4History));
  EXPECT_EQ(DirectoryEntries(dir_), Pairs(2));
  ExpectPair(1, kE4Record, kE4Log, "): d4\n");
  ExpectPair(2, kD4Record, kD4Log, "): e4\n");

  // Number 2, next in a's count, is b's: a goes on to 3, and b past it to 4.
  Converse(*a, "new\nforce\nc4\n");
  EXPECT_EQ(Converse(*a, "history\n"), kHeader + std::string("  1  c4          ...\n"));
  Converse(*b, "new\nforce\nb3\n");
  EXPECT_EQ(Converse(*b, "history\n"), kHeader + std::string("  1  b3          ...\n"));
  Converse(*a, "new\nforce\ng3\n");
  Quit(*a);
  Quit(*b);
  EXPECT_EQ(DirectoryEntries(dir_), Pairs(5));
  ExpectPair(1, kE4Record, kE4Log, "): d4\n");
  ExpectPair(2, kD4Record, kD4Log, "): c4\n");
  ExpectPair(3, "       c4\n", {"\nWhite(1): c4\n"}, "): b3\n");
  ExpectPair(4, "       b3\n", {"\nWhite(1): b3\n"}, "): g3\n");
  ExpectPair(5, "       g3\n", {"\nWhite(1): g3\n"}, "): b3\n");
}

// "log off" gives the names up while the game goes on in its unnamed file;
// another engine may then take the number, and the first one's later log
// commands leave that engine's files alone.
TEST_F(SharedLogDirectory, ANumberGivenUpByLogOffIsLeftToItsNewHolder) {
  auto a = Start();
  Converse(*a, "xboard\nforce\ne4\ne5\nNf3\nlog off\n");
  EXPECT_TRUE(DirectoryEntries(dir_).empty());
  auto b = Start();
  Converse(*b, "xboard\nforce\nd4\nNf6\n");
  EXPECT_EQ(Converse(*a, "log off\nlog +2\nhistory\n"),
            "ERROR.  unable to open log file ./log.001\n" + std::string(kHeader) + kE4History);
  EXPECT_EQ(DirectoryEntries(dir_), Pairs(1));
  ExpectPair(1, kD4Record, kD4Log, "): e4\n");
  // Turned on again, the game's records come along into a pair of its own.
  Converse(*a, "log on\n");
  EXPECT_EQ(Converse(*a, "history\n"), kHeader + std::string(kE4History));
  Quit(*a);
  Quit(*b);
  EXPECT_EQ(DirectoryEntries(dir_), Pairs(2));
  ExpectPair(1, kD4Record, kD4Log, "): e4\n");
  EXPECT_EQ(File("game", 2), kE4Record);
}

// A shell command's child may outlive the engine that ran it: it holds none
// of the engine's numbers, so the next engine reuses the small log.
TEST_F(SharedLogDirectory, AShellCommandsChildHoldsNoNumber) {
  const std::string pid_file = MakeTempDirectory() + "/child.pid";
  auto a = Start();
  Converse(*a, "!sleep 300 </dev/null >/dev/null 2>&1 & echo $! > " + pid_file + "\n");
  Quit(*a);
  const pid_t child = static_cast<pid_t>(atoi(ReadTextFile(pid_file).c_str()));
  ASSERT_GT(child, 0);
  auto b = Start();
  Converse(*b, "xboard\nforce\nd4\nNf6\n");
  Quit(*b);
  kill(child, SIGKILL);
  EXPECT_EQ(DirectoryEntries(dir_), Pairs(1));
  ExpectPair(1, kD4Record, kD4Log, "!sleep");
}

// A log that cannot be opened leaves the game without one, silently, and
// another engine still gets a pair of its own; a game-history file that
// cannot be opened ends the program with its message.
TEST_F(SharedLogDirectory, UnopenableFilesKeepTheirOutcome) {
  ASSERT_EQ(symlink("missing/log", (dir_ + "/log.001").c_str()), 0);
  auto a = Start();
  auto b = Start();
  PlayBothGamesAndQuit(*a, *b);
  EXPECT_EQ(a->Output().find("ERROR"), std::string::npos) << a->Output();
  EXPECT_EQ(b->Output().find("ERROR"), std::string::npos) << b->Output();
  // The link stays, leading nowhere; the engine on number 2 has a log.
  EXPECT_EQ(DirectoryEntries(dir_), Pairs(2));
  const bool a_first = File("game", 1) == kE4Record;
  EXPECT_EQ(File("game", 1), a_first ? kE4Record : kD4Record);
  if (a_first)
    ExpectPair(2, kD4Record, kD4Log, "): e4\n");
  else
    ExpectPair(2, kE4Record, kE4Log, "): d4\n");

  // A directory where the game file would be, or no log directory at all.
  for (const bool game_is_directory : {true, false}) {
    dir_ = MakeTempDirectory();
    if (game_is_directory) {
      ASSERT_EQ(mkdir((dir_ + "/game.001").c_str(), 0755), 0);
    }
    EngineProcess engine({}, {game_is_directory ? "VORLAN_LOG_PATH=." : "VORLAN_LOG_PATH=./missing"}, dir_);
    EXPECT_EQ(engine.WaitExit(60), 1) << game_is_directory;
    EXPECT_EQ(CountOccurrences(engine.Output(), "ERROR, unable to open game history file, exiting\n"), 1)
        << engine.Output();
  }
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
