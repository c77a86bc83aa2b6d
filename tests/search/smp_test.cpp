// The parallel search: results on several threads against one, legal best
// moves over the benchmark positions with and without root splits, the SMP
// commands' messages, and a stress run of thread changes, new games, short
// searches, "?" and quit in the middle of a search.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../control/control_test_support.h"
#include "../control/engine_process.h"
#include "board/notation.h"
#include "control/game_state.h"
#include "control/startup.h"
#include "search/iterate.h"
#include "search/quiet_search_fixture.h"
#include "search/root_moves.h"
#include "search/search_globals.h"
#include "search/smp.h"
#include "search/spin_lock.h"
#include "search/transposition.h"
#include "test_support.h"

namespace {

bool IdleWorkersReach(int count) {
  for (int i = 0; i < 2000; i++) {
    if (SharedLoad(IdleWorkerCount) == count) return true;
    usleep(1000);
  }
  return false;
}

const char* const kBenchPositions[] = {
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq - 0 1",
    "4b3/p3kp2/6p1/3pP2p/2pP1P2/4K1P1/P3N2P/8 w - - 0 1",
    "r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b - - 0 1",
    "2r2rk1/1bqnbpp1/1p1ppn1p/pP6/N1P1P3/P2B1N1P/1B2QPP1/R2R2K1 b - - 0 1",
    "r1bqk2r/pp2bppp/2p5/3pP3/P2Q1P2/2N1B3/1PP3PP/R4RK1 b kq - 0 1",
};

class SmpSearch : public QuietSearchTest {
 protected:
  void SetUp() override {
    QuietSearchTest::SetUp();
    PrepareThreadAttributes();
  }
  void TearDown() override {
    EndAllWorkerThreads();
    MaxThreads = 1;
    SmpSplitAtRoot = 1;
    SmpMinimumDepth = 40;
    QuietSearchTest::TearDown();
  }

  // A search to depth on threads threads, from a clean table. With
  // all_iterations, a mate found within an iteration's depth does not end the
  // search early: which mate such an iteration meets first depends on the
  // threads' timing, the shortest one is certain only at the full depth.
  int Search(const char* fen, int threads, int depth, int* side_out, bool all_iterations = false) {
    const int side = Position(fen);
    if (all_iterations) AnnouncedMateScore = 32767;
    MaxThreads = threads;
    IterationDepthCap = depth;
    *side_out = side;
    return RunIterativeDeepening(side, kTimeNormal, 0);
  }

  void ExpectLegalBestMove(int side, const BoardState& before) {
    EXPECT_TRUE(SamePosition(before, tree_->position));
    ASSERT_GE(tree_->pv[0].length, 1);
    const MoveCode best = tree_->pv[0].moves[1];
    tree_->ply_state[1] = tree_->ply_state[0];
    EXPECT_TRUE(IsLegalAtScratchPly(tree_, 1, side, best)) << MoveToShortAlgebraic(tree_, best, 1, side);
  }
};

TEST_F(SmpSearch, MateScoresOnEightThreadsEqualThoseOnOneSlow) {
  struct MateCase {
    const char* fen;
    int moves;
  };
  const MateCase cases[] = {
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1}, {"1k6/8/2K5/8/8/8/8/7R w - - 0 1", 2},
      {"7r/8/8/8/8/2k5/8/1K6 b - - 0 1", 2},    {"2k5/8/8/2K5/8/8/8/7R w - - 0 1", 3},
      {"k7/8/8/8/4K3/8/8/7Q w - - 0 1", 4},
  };
  for (const MateCase& c : cases) {
    for (int root = 0; root < 2; root++) {
      SCOPED_TRACE(std::string(c.fen) + (root ? " root splits" : " no root splits"));
      SmpSplitAtRoot = root;
      int side = 0;
      const int one = Search(c.fen, 1, 2 * c.moves + 4, &side, true);
      const BoardState before = tree_->position;
      const int eight = Search(c.fen, 8, 2 * c.moves + 4, &side, true);
      EXPECT_EQ(one, 32768 - 2 * c.moves);
      EXPECT_EQ(eight, one);
      ExpectLegalBestMove(side, before);
    }
  }
}

TEST_F(SmpSearch, BenchPositionsOnTwoFourAndEightThreadsSplitAndPlayLegalMovesSlow) {
  int splits = 0, root_splits_off_runs = 0;
  for (int threads : {2, 4, 8}) {
    for (int root = 0; root < 2; root++) {
      SmpSplitAtRoot = root;
      for (const char* fen : kBenchPositions) {
        SCOPED_TRACE(std::string(fen) + " threads " + std::to_string(threads) + " root " + std::to_string(root));
        int side = 0;
        SetupFen(tree_, fen);
        const BoardState before = tree_->position;
        const int value = Search(fen, threads, 9, &side);
        EXPECT_GT(value, -32000);
        EXPECT_LT(value, 32000);
        ExpectLegalBestMove(side, before);
        splits += SplitCount;
        if (!root) root_splits_off_runs++;
        // Every helper goes back to its idle loop.
        EXPECT_TRUE(IdleWorkersReach(threads - 1));
      }
    }
  }
  EXPECT_GT(splits, 0);
  EXPECT_GT(root_splits_off_runs, 0);
}

TEST_F(SmpSearch, LoweringTheThreadCountEndsTheWorkersAboveIt) {
  int side = 0;
  Search(kBenchPositions[0], 8, 6, &side);
  EXPECT_EQ(SharedLoad(RunningWorkerCount), 7);
  EndWorkerThreadsFrom(3);
  EXPECT_EQ(SharedLoad(RunningWorkerCount), 2);
  // The next search starts the missing ones again.
  Search(kBenchPositions[1], 8, 6, &side);
  EXPECT_EQ(SharedLoad(RunningWorkerCount), 7);
  EndAllWorkerThreads();
  EXPECT_EQ(SharedLoad(RunningWorkerCount), 0);
  EXPECT_EQ(SharedLoad(IdleWorkerCount), 0);
}

TEST(SmpCommands, PrintTheirMessagesAndCapTheThreadCount) {
  const EngineRun run = RunEngine(
      "smpmt\nsmpmt 2048\nsmpmt 0\nmt 3\nsmpmt -1\nsmpmin\nsmpmin 25\nsmpgroup\nsmpgroup 6\nsmpnice\nsmpnice "
      "0\nsmpnice 1\n"
      "smproot\nsmproot 0\nsmproot 1\nquit\n");
  EXPECT_EQ(run.status, 0);
  const std::string& out = run.output;
  const std::string limit = std::to_string(kMaxSearchThreads);
  const std::vector<std::string> texts = {
      "usage:  smpmt=<threads>\n",
      "ERROR - Vorlan was compiled with CPUS=" + limit + ".  mt can not exceed this value.\n",
      "max threads set to " + limit + "\n",
      "parallel threads disabled.\n",
      "max threads set to 3\n",
      "ERROR - the number of threads can not be negative.\n",
      "usage:  smpmin <percent>\n",
      "minimum thread depth set to 25%\n",
      "usage:  smpgroup <threads>\n",
      "maximum thread group size set to 6\n",
      "usage:  smpnice 0|1\n",
      "SMP keep extra processes when idle\n",
      "SMP terminate extra processes when idle\n",
      "usage:  smproot 0|1\n",
      "SMP search split at ply > 1\n",
      "SMP search split at ply >= 1\n"};
  for (const std::string& text : texts) EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
  EXPECT_EQ(out.find("max threads set to -1"), std::string::npos) << out;
}

// A value the search cannot use is refused with the usage line, and the
// setting keeps what it had; the edges of the valid ranges are taken.
TEST(SmpCommands, RefuseValuesTheSearchCannotUseAndTakeTheEdgesOfTheRange) {
  struct SettingCase {
    const char* line;
    int32_t* setting;
    const char* printed;
    int expected;  // the setting afterwards
  };
  const int32_t saved[] = {SmpMinimumDepth, SmpGroupSize, SmpNiceMode, SmpSplitAtRoot};
  const SettingCase cases[] = {
      {"smpgroup 0", &SmpGroupSize, "usage:  smpgroup <threads>\n", 3},
      {"smpgroup -1", &SmpGroupSize, "usage:  smpgroup <threads>\n", 3},
      {"smpgroup x", &SmpGroupSize, "usage:  smpgroup <threads>\n", 3},
      {"smpgroup 1", &SmpGroupSize, "maximum thread group size set to 1\n", 1},
      {"smpmin -50", &SmpMinimumDepth, "usage:  smpmin <percent>\n", 30},
      {"smpmin 101", &SmpMinimumDepth, "usage:  smpmin <percent>\n", 30},
      {"smpmin 99999999999", &SmpMinimumDepth, "usage:  smpmin <percent>\n", 30},
      {"smpmin 0", &SmpMinimumDepth, "minimum thread depth set to 0%\n", 0},
      {"smpmin 100", &SmpMinimumDepth, "minimum thread depth set to 100%\n", 100},
      {"smpnice 2", &SmpNiceMode, "usage:  smpnice 0|1\n", 1},
      {"smpnice -1", &SmpNiceMode, "usage:  smpnice 0|1\n", 1},
      {"smpnice 0", &SmpNiceMode, "SMP keep extra processes when idle\n", 0},
      {"smproot 2", &SmpSplitAtRoot, "usage:  smproot 0|1\n", 1},
      {"smproot 0", &SmpSplitAtRoot, "SMP search split at ply > 1\n", 0},
  };
  const int saved_display = DisplayOptions;
  DisplayOptions = 0xcff;
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.line);
    SmpGroupSize = 3;
    SmpMinimumDepth = 30;
    SmpNiceMode = 1;
    SmpSplitAtRoot = 1;
    EXPECT_EQ(DispatchCaptured(TestBlock(), c.line), c.printed);
    EXPECT_EQ(*c.setting, c.expected);
  }
  DisplayOptions = saved_display;
  SmpMinimumDepth = saved[0];
  SmpGroupSize = saved[1];
  SmpNiceMode = saved[2];
  SmpSplitAtRoot = saved[3];
}

// The smp settings changed again and again while eight threads analyse: the
// search threads read them through shared words (the thread sanitizer build
// fails the exit status on a race), a refused value leaves the search going,
// and the analysis ends cleanly.
TEST(SmpEngine, SettingsChangedDuringAnEightThreadAnalysisEndCleanly) {
  char dir[] = "/tmp/vorlan_smp_analyze_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  EngineProcess engine({}, {}, dir);
  engine.Mark();
  engine.Send("smpmt 8\nanalyze\n");
  // The search is under way once its first iteration has ended.
  ASSERT_TRUE(engine.WaitForText("->", 300)) << engine.Output();
  struct Change {
    const char* line;
    const char* answer;
  };
  const Change changes[] = {
      {"smpmin 0", "minimum thread depth set to 0%\n"},
      {"smpgroup 8", "maximum thread group size set to 8\n"},
      {"smproot 0", "SMP search split at ply > 1\n"},
      {"smpnice 0", "SMP keep extra processes when idle\n"},
      {"smpgroup 0", "usage:  smpgroup <threads>\n"},
      {"smpmin 100", "minimum thread depth set to 100%\n"},
      {"smpgroup 1", "maximum thread group size set to 1\n"},
      {"smpmin 101", "usage:  smpmin <percent>\n"},
      {"smproot 1", "SMP search split at ply >= 1\n"},
      {"smpmin 10", "minimum thread depth set to 10%\n"},
      {"smpgroup 3", "maximum thread group size set to 3\n"},
      {"smpnice 1", "SMP terminate extra processes when idle\n"},
  };
  // Many changes, each taken at a node of its own, give the search threads
  // many chances to meet one.
  constexpr int kRounds = 8;
  for (int round = 0; round < kRounds; round++) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(change.line) + " round " + std::to_string(round));
      engine.Mark();
      engine.Send(std::string(change.line) + "\n");
      ASSERT_TRUE(engine.WaitForText(change.answer, 300)) << engine.Output();
    }
    // The search goes on with the new values before the next round.
    engine.Mark();
    ASSERT_TRUE(engine.WaitForText("nps)", 300)) << engine.Output();
  }
  engine.Mark();
  engine.Send("exit\n");
  ASSERT_TRUE(engine.WaitForText("analyze complete.\n", 300)) << engine.Output();
  engine.Send("quit\n");
  EXPECT_EQ(engine.WaitExit(300), 0) << engine.Output();
  EXPECT_EQ(engine.Output().find("ThreadSanitizer"), std::string::npos) << engine.Output();
}

// Each step waits for the engine's answer, so the commands meet the engine in
// the state the step means (searching, or idle).
TEST(SmpEngine, ThreadChangesNewGamesShortSearchesAndQuitMidSearchEndCleanly) {
  // The numbered log and game files of the run stay out of the way.
  char dir[] = "/tmp/vorlan_smp_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  EngineProcess engine({}, {}, dir);
  engine.Send("xboard\nst 1\n");
  const int counts[] = {4, 8, 2, 1, 8, 3, 0, 6};
  int round = 0;
  for (int threads : counts) {
    SCOPED_TRACE("round " + std::to_string(round));
    engine.Mark();
    engine.Send("new\nsmpmt " + std::to_string(threads) + "\nsmproot " + std::to_string(round % 2) + "\ne4\n");
    if (round % 3 == 0) engine.Send("?\n");
    ASSERT_TRUE(engine.WaitForText("move ", 20));
    // A lower count while idle ends the workers above it before it returns.
    engine.Mark();
    engine.Send("smpmt 2\nd4\n");
    if (round % 2) engine.Send("?\n");
    ASSERT_TRUE(engine.WaitForText("move ", 20));
    round++;
  }
  engine.Mark();
  engine.Send("new\nsmpmt 8\nst 30\ne4\n");
  // Let the search get going on all threads, then end the program inside it.
  usleep(1000000);
  engine.Send("quit\n");
  EXPECT_EQ(engine.WaitExit(30), 0);
}

// A player of the pondering games below: one engine process in xboard mode.
class PonderingPlayer {
 public:
  explicit PonderingPlayer(const std::string& dir) : engine_({}, {"VORLAN_LOG_PATH=" + dir}, dir) {}
  EngineProcess& engine() { return engine_; }
  void StartGame() { game_start_ = engine_.Output().size(); }
  // A result line since the game started.
  bool GameEnded() const {
    const std::string& t = engine_.Output();
    for (const char* result : {"\n1-0 {", "\n0-1 {", "\n1/2-1/2 {"})
      if (t.find(result, game_start_ > 0 ? game_start_ - 1 : 0) != std::string::npos) return true;
    return false;
  }
  // The next "move" line after the mark; empty when none came because the
  // game or the engine ended.
  std::string NextMove() {
    const size_t from = engine_.MarkPosition();
    std::string move;
    engine_.WaitFor(
        [&](const std::string& t) {
          if (t.find("ThreadSanitizer", from) != std::string::npos || GameEnded()) return true;
          const size_t at = t.find("\nmove ", from > 0 ? from - 1 : 0);
          if (at == std::string::npos) return false;
          const size_t end = t.find('\n', at + 6);
          if (end == std::string::npos) return false;
          move = t.substr(at + 6, end - at - 6);
          return true;
        },
        300);
    return move;
  }

 private:
  EngineProcess engine_;
  size_t game_start_ = 0;
};

// Fast eight-thread games with pondering on both sides, two engines playing
// each other through pipes: ponder hits, misses and root splits under the
// thread sanitizer (whose report fails the engine's exit status). Each game is
// bounded by its move count; every step waits for the move itself.
TEST(SmpEngine, PonderingGamesBetweenTwoEightThreadEnginesSlow) {
  char dir[] = "/tmp/vorlan_smp_games_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  PonderingPlayer white(dir), black(dir);
  const std::string setup = "xboard\nprotover 2\nsmpmt 8\nhard\nst 0.2\n";
  white.engine().Send(setup);
  black.engine().Send(setup);
  constexpr int kGames = 3, kPlies = 24;
  int played = 0;
  for (int game = 0; game < kGames; game++) {
    SCOPED_TRACE("game " + std::to_string(game));
    white.StartGame();
    black.StartGame();
    black.engine().Send("new\nhard\nst 0.2\n");
    white.engine().Mark();
    white.engine().Send("new\nhard\nst 0.2\ngo\n");
    PonderingPlayer* mover = &white;
    PonderingPlayer* waiter = &black;
    for (int ply = 0; ply < kPlies; ply++) {
      const std::string move = mover->NextMove();
      if (move.empty()) {
        // Only the end of the game excuses a missing move.
        EXPECT_TRUE(white.GameEnded() || black.GameEnded()) << mover->engine().Output();
        break;
      }
      played++;
      waiter->engine().Mark();
      waiter->engine().Send(move + "\n");
      if (mover->GameEnded()) break;  // the move ended the game
      std::swap(mover, waiter);
    }
    // Stop the engine still thinking or pondering before the next game, and
    // wait until both have done so (a move it still sends is no part of it).
    for (PonderingPlayer* player : {&white, &black}) {
      player->engine().Mark();
      player->engine().Send("force\nping " + std::to_string(game + 1) + "\n");
      ASSERT_TRUE(player->engine().WaitForText("pong " + std::to_string(game + 1) + "\n", 300))
          << player->engine().Output();
    }
  }
  // Mates and draws can end a game early, but not at once.
  EXPECT_GE(played, kGames * 10);
  white.engine().Send("quit\n");
  black.engine().Send("quit\n");
  EXPECT_EQ(white.engine().WaitExit(300), 0) << white.engine().Output();
  EXPECT_EQ(black.engine().WaitExit(300), 0) << black.engine().Output();
  EXPECT_EQ(white.engine().Output().find("ThreadSanitizer"), std::string::npos) << white.engine().Output();
  EXPECT_EQ(black.engine().Output().find("ThreadSanitizer"), std::string::npos) << black.engine().Output();
}

uint32_t LateClock() { return 100000; }

// The main thread waiting at its own split point for a helper still polls the
// clock: past the limit it raises the stop, which is what lets the helper end.
TEST(SmpWait, MainThreadWaitingForItsHelpersStillStopsOnTime) {
  static SearchBlock block;
  block.ply = 5;
  block.split_thread_count = 1;
  uint32_t (*const saved_reader)() = WallClockReader;
  void (*const saved_handler)(int) = InputDuringSearchHandler;
  SearchBlock* const saved_slot = ThreadWorkSlot[0];
  const int saved_display = DisplayOptions;
  WallClockReader = LateClock;
  InputDuringSearchHandler = nullptr;
  DisplayOptions = 0;
  CurrentIteration = 3;
  SearchTargetTime = 10;
  SearchAbsoluteTimeLimit = 20;
  DisplayStartTime = 0;
  PonderingFlag = AnalyzeMode = 0;
  SearchNodeBudget = FixedMoveTime = EasyMoveFlag = 0;
  RootMoveCount = 20;
  AbandonSearchFlag = 0;
  ThreadWorkSlot[0] = nullptr;
  bool saw_stop = false;
  std::thread helper([&] {
    // A generous bound only keeps a failing run from hanging.
    for (int i = 0; i < 600000 && !SharedLoad(AbandonSearchFlag); i++) usleep(100);
    saw_stop = SharedLoad(AbandonSearchFlag) != 0;
    SharedStore(block.split_thread_count, 0);
  });
  WorkerThreadIdleLoop(0, &block);
  helper.join();
  EXPECT_TRUE(saw_stop);
  EXPECT_GT(StopForTimeCount, 0);
  AbandonSearchFlag = 0;
  StopForTimeCount = 0;
  ThreadWorkSlot[0] = saved_slot;
  WallClockReader = saved_reader;
  InputDuringSearchHandler = saved_handler;
  DisplayOptions = saved_display;
  CurrentIteration = RootMoveCount = 0;
}

}  // namespace
