/*
 * Checks how the engine shares out its clock over moves, decides when a running search must stop,
 * and charges finished moves to the two clocks. The fixture loads the global settings and swaps
 * the wall clock for a counter; a test changes settings, calls AllotSearchTime and reads
 * SearchTargetTime and SearchAbsoluteTimeLimit. SearchTimeIsUp judges those two globals together
 * with the search state that ApplyStopCase writes, and ChargeClockForMove updates the clocks from
 * which the next allotment starts. Since inputs and results are mostly globals, settings must be
 * applied before a call and put back afterwards. Times are in centiseconds.
 */
#include "search/time_control.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <string>

#include "book/book.h"
#include "control/control_test_support.h"
#include "control/game_state.h"
#include "search/search_globals.h"
#include "test_support.h"

namespace {

// Moves only when a test writes it, so an elapsed time can be hit exactly, such as 332 against
// 333.
uint32_t fake_now = 0;
uint32_t FakeClock() { return fake_now; }

// Every setting the time rules read, at the engine's defaults; restored after
// each test.
struct TimeSettings {
  // 180000 is 30 minutes, here for 60 moves. The helpers below set moves_left together with
  // primary_moves, because at move 1 the whole control is still to be played.
  int engine = 180000, opponent = 180000, primary_moves = 60, primary_time = 180000;
  int secondary_moves = 30, secondary_time = 90000, moves_left = 60, increment = 0, sudden_death = 0;
  int op = 0, surplus = 0, usage = 0, timebook_factor = 0, timebook_span = 0, fixed = 0;
  // out_of_book starts at 10, past the first moves after the book, which get extra time when there
  // is an increment. A case that wants that bonus lowers the value; the others see the plain
  // allotment.
  int move_number = 1, out_of_book = 10, tournament = 0, computer = 0, ponder = 1;

  // Writes all the settings and not just the changed ones, so nothing set by one table row leaks
  // into the next.
  void Apply() const {
    EngineClock = engine;
    OpponentClock = opponent;
    PrimaryControlMoves = primary_moves;
    PrimaryControlTime = primary_time;
    SecondaryControlMoves = secondary_moves;
    SecondaryControlTime = secondary_time;
    MovesToTimeControl = moves_left;
    TimeIncrement = increment;
    SuddenDeathState = sudden_death;
    OperatorTime = op;
    SurplusThreshold = surplus;
    TimeUsagePercent = usage;
    TimebookFactor = timebook_factor;
    TimebookSpan = timebook_span;
    FixedMoveTime = fixed;
    MoveNumber = move_number;
    MovesOutOfBook = out_of_book;
    TournamentMode = tournament;
    ComputerOpponent = computer;
    PonderEnabled = ponder;
  }
};

class TimeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    TimeSettings{}.Apply();
    EasyMoveFlag = 0;
    BookMoveSearchFlag = 0;
    PonderingFlag = AnalyzeMode = AnnotatingFlag = 0;
    SearchNodeBudget = 0;
    saved_display_ = DisplayOptions;
    saved_reader_ = WallClockReader;
    // From here on elapsed time comes from fake_now. TearDown has to put the real reader back,
    // since the WallClock test checks that it is installed.
    WallClockReader = FakeClock;
  }
  void TearDown() override {
    TimeSettings{}.Apply();
    MoveNumber = 1;
    // Has to follow Apply, which writes the settings' default of 10 here.
    MovesOutOfBook = 0;
    DisplayOptions = saved_display_;
    WallClockReader = saved_reader_;
    // The allotment's results and the root state are not part of TimeSettings, so they are cleared
    // by hand; a later test could otherwise read a stale limit.
    SearchTargetTime = 0;
    SearchAbsoluteTimeLimit = 0;
    RootMoveCount = 0;
    CurrentIteration = 0;
  }
  int saved_display_ = 0;
  uint32_t (*saved_reader_)() = nullptr;
};

// The 1000 moves are nominal: the allotment plans for far fewer. With pondering on and no
// increment it divides by 29, so 3000 on the clock gives 3000 / 29 = 103.
TimeSettings SuddenDeath(int own, int opp, int inc = 0) {
  TimeSettings s;
  s.sudden_death = 1;
  s.primary_moves = s.moves_left = 1000;
  s.engine = own;
  s.opponent = opp;
  s.increment = inc;
  return s;
}

// A minute is 6000 centiseconds. 40 moves in 120 minutes make 720000, an average of 18000 or 3
// minutes a move, the base for many expected values below.
TimeSettings MovesAndTime(int moves, int minutes) {
  TimeSettings s;
  s.primary_moves = s.moves_left = moves;
  s.primary_time = s.engine = s.opponent = minutes * 6000;
  return s;
}

}  // namespace

// The limit comes from the allotment before it is reduced. With 30000 on the clock the base is
// 30000 / 29 = 1034 and the limit 7 * 1034 = 7238; being far behind cuts the target to 1034 / 96 =
// 10 but leaves the limit at 7238.
TEST_F(TimeFixture, AllotmentCases) {
  struct Case {
    const char* label;
    TimeSettings settings;
    TimeKind kind;
    int target, limit;
  };
  TimeSettings no_ponder = SuddenDeath(3000, 3000);
  no_ponder.ponder = 0;
  TimeSettings fixed = MovesAndTime(40, 120);
  fixed.fixed = 500;
  // The odd centisecond puts the ratio just above 32 and so into the step that divides by 96.
  TimeSettings behind32 = SuddenDeath(30000, 960001);
  TimeSettings behind16 = SuddenDeath(30000, 48000);
  // 45000 / 30000 is exactly 1.5 and the target stays 1034, so the comparison is strict; 48000
  // gives 1.6 and 1034 / 3 = 344.
  TimeSettings not_behind = SuddenDeath(30000, 45000);
  // Copied from behind32 so that a single flag differs: the expected target goes back from 10 to
  // the full 1034.
  TimeSettings tournament = behind32;
  tournament.tournament = 1;
  TimeSettings computer = behind32;
  computer.computer = 1;
  // The opponent is ahead by less than 1.5 times in these three, so the cut comes from the small
  // clock together with being behind: 86 / 2 = 43, 51 / 4 = 12, and then the minimum of 1.
  TimeSettings short_clock = SuddenDeath(2500, 2600);
  TimeSettings shorter_clock = SuddenDeath(1500, 1600);
  TimeSettings tiny_clock = SuddenDeath(900, 1000);
  // 60000 / 23 = 2608 plus the increment of 500 gives 3108. With an increment the limit is a
  // quarter of the clock on top of that: 15000 + 3108 = 18108.
  TimeSettings increment = SuddenDeath(60000, 60000, 500);
  TimeSettings low_increment = SuddenDeath(700, 60000, 300);    // own < inc + 500
  TimeSettings lower_increment = SuddenDeath(500, 60000, 300);  // own < inc + 250
  // The opponent is far ahead here, 60000 against 700 and 500. Tournament mode keeps that
  // reduction out, so the targets 300 and 150 show the low-clock rule alone: the increment, then
  // half of it.
  low_increment.tournament = lower_increment.tournament = 1;
  TimeSettings first_moves = increment;
  // 3108 * 1.2 is 3729.6, cut to 3729. The limit grows with it, 15000 + 3729 = 18729.
  first_moves.out_of_book = 1;
  TimeSettings usage = MovesAndTime(40, 120);
  // The percentage acts on the target only: 18000 becomes 27000 while the limit stays 7 * 18000 =
  // 126000.
  usage.usage = 50;
  TimeSettings timebook = MovesAndTime(40, 120);
  timebook.timebook_factor = 100;
  timebook.timebook_span = 10;
  // With no move out of book yet the expected extra is 19800, 1.1 times the average of 18000; the
  // limit is not raised.
  timebook.out_of_book = 0;
  TimeSettings surplus = MovesAndTime(40, 120);
  surplus.engine = 1080000;  // 60 minutes beyond the control's need
  surplus.opponent = 1080000;
  // The surplus is 1080000 - 720000 = 360000, below this threshold, so the target stays at the
  // average of 18000.
  surplus.surplus = 400000;
  TimeSettings capped = surplus;
  // 1080000 / 40 = 27000 lies below the cap of 2 * 18000 and is used as it is; the limit follows
  // with 7 * 27000 = 189000.
  capped.surplus = 360000;  // surplus reaches the threshold: up to twice the average
  TimeSettings secondary = MovesAndTime(40, 120);
  // Move 41 lies past the 40 moves of the first control, so the average comes from the secondary
  // one: 180000 / 20 = 9000.
  secondary.move_number = 41;
  secondary.moves_left = 20;
  secondary.engine = secondary.opponent = 180000;
  secondary.secondary_moves = 20;
  secondary.secondary_time = 180000;
  TimeSettings empty_clock = MovesAndTime(40, 120);
  // Even with nothing left the target is 1 and not 0. This is the one row whose limit, 0, lies
  // below its target.
  empty_clock.engine = 0;
  empty_clock.tournament = 1;

  const Case cases[] = {
      {"sudden death 30 s each, pondering", SuddenDeath(3000, 3000), kTimeNormal, 103, 721},
      {"sudden death, no pondering: own / 35, then 3/4", no_ponder, kTimeNormal, 85 * 3 / 4, 595},
      {"40 moves in 120 minutes at move 1", MovesAndTime(40, 120), kTimeNormal, 18000, 126000},
      {"st 5 seconds", fixed, kTimeNormal, 500, 500},
      {"st 5 seconds, ponder-move search", fixed, kTimePonderMove, 50, 150},
      {"opponent over 32 times ahead: 1/96", behind32, kTimeNormal, 1034 / 96, 7238},
      {"opponent 1.6 times ahead: 1/3", behind16, kTimeNormal, 1034 / 3, 7238},
      {"opponent exactly 1.5 times ahead: unchanged", not_behind, kTimeNormal, 1034, 7238},
      {"tournament mode: no reduction", tournament, kTimeNormal, 1034, 7238},
      {"computer opponent: no reduction", computer, kTimeNormal, 1034, 7238},
      {"own below 30 s and behind: halved", short_clock, kTimeNormal, 86 / 2, 602},
      {"own 10-20 s and behind: quartered", shorter_clock, kTimeNormal, 51 / 4, 357},
      {"own below 10 s and behind: 1", tiny_clock, kTimeNormal, 1, 217},
      {"sudden death with increment", increment, kTimeNormal, 60000 / 23 + 500, 18108},
      {"first moves with increment: 1.2 times", first_moves, kTimeNormal, 3729, 18729},
      // The limit keeps half the clock beyond the reserve for the move's way out.
      {"increment, clock under inc + 500", low_increment, kTimeNormal, 300, (700 - 5) / 2},
      {"increment, clock under inc + 250", lower_increment, kTimeNormal, 150, (500 - 5) / 2},
      {"usage +50%", usage, kTimeNormal, 27000, 126000},
      {"timebook 100% over 10 moves", timebook, kTimeNormal, 18000 + 19800, 126000},
      {"surplus below threshold: the average", surplus, kTimeNormal, 18000, 126000},
      {"surplus: up to twice the average", capped, kTimeNormal, 27000, 189000},
      {"after the first control the secondary control counts", secondary, kTimeNormal, 9000, 54000},
      {"empty clock: the shortest search", empty_clock, kTimeNormal, 1, 0},
  };
  for (const Case& c : cases) {
    c.settings.Apply();
    StdoutCapture capture;
    AllotSearchTime(c.kind);
    capture.Finish();
    EXPECT_EQ(SearchTargetTime, c.target) << c.label;
    EXPECT_EQ(SearchAbsoluteTimeLimit, c.limit) << c.label;
  }
}

TEST_F(TimeFixture, SuddenDeathOperatorReserveCannotZeroTheTarget) {
  // The nominal 1000 moves of a sudden-death control must not multiply the
  // operator reserve: only the moves the allotment plans for are reserved.
  struct Case {
    int own, opp, inc, op, ponder;
    // In the first row 23 planned moves reserve 2300, leaving 57700: 57700 / 23 + 500 = 3008, and
    // the limit is 57700 / 4 + 3008 = 17433. Reserving for 1000 moves would take 100000, more than
    // the whole clock.
    int target, limit;
  } cases[] = {
      {60000, 60000, 500, 100, 1, (60000 - 100 * 23) / 23 + 500, 57700 / 4 + 3008},
      {60000, 60000, 500, 100, 0, ((60000 - 100 * 28) / 28 + 500) * 3 / 4, 57200 / 4 + 2542},
      {60000, 60000, 0, 100, 1, 60000 / 29, 7 * 2068},
      // The reserve exceeds the clock: the target stands, the limit equals it.
      {1000, 1000, 0, 100, 1, 34, 34},
      {2000, 2000, 300, 200, 1, 300, 300},
  };
  for (const Case& c : cases) {
    TimeSettings s = SuddenDeath(c.own, c.opp, c.inc);
    s.op = c.op;
    s.ponder = c.ponder;
    // Turns off the cuts tied to the opponent's clock, so the row with 1000 on the clock is
    // expected at the plain 1000 / 29 = 34.
    s.tournament = 1;
    s.Apply();
    StdoutCapture capture;
    AllotSearchTime(kTimeNormal);
    capture.Finish();
    EXPECT_EQ(SearchTargetTime, c.target) << c.own << "/" << c.inc << "/" << c.op;
    EXPECT_EQ(SearchAbsoluteTimeLimit, c.limit) << c.own << "/" << c.inc << "/" << c.op;
    EXPECT_GT(SearchTargetTime, 0);
    EXPECT_GE(SearchAbsoluteTimeLimit, SearchTargetTime);
  }
}

TEST_F(TimeFixture, AllotmentReport) {
  DisplayOptions = 0xcff;
  struct Case {
    TimeSettings settings;
    TimeKind kind;
    int easy;
    const char* output;
  };
  TimeSettings usage = MovesAndTime(40, 120);
  // 10 percent less than 18000 is 16200, printed as 2:42; the limit remains 21:00.
  usage.usage = -10;
  const Case cases[] = {
      {MovesAndTime(40, 120), kTimeNormal, 0, "              time surplus   0.00  time limit 3:00 (+0.00) (21:00)\n"},
      {SuddenDeath(3000, 3000), kTimeNormal, 1, "              time limit 1.03 (+0.00) (7.21) [easy move]\n"},
      {usage, kTimeNormal, 0, "              time surplus   0.00  time limit 2:42 (+0.00) (21:00)/(-10)\n"},
      {SuddenDeath(30000, 960001), kTimeNormal, 0,
       "vorlan is behind 32.0 on time, reducing by 1/96.\n              time limit 0.10 (+0.00) (1:12)\n"},
      {SuddenDeath(30000, 48000), kTimeNormal, 0,
       "vorlan is behind  1.5 on time, reducing by 1/3.\n              time limit 3.44 (+0.00) (1:12)\n"},
      {MovesAndTime(40, 120), kTimePonderMove, 0, ""},
  };
  for (const Case& c : cases) {
    c.settings.Apply();
    // Changes just the tag at the end of the line here: 1.03 and 7.21 are the same 103 and 721
    // that the unmarked case gets in AllotmentCases.
    EasyMoveFlag = c.easy;
    StdoutCapture capture;
    AllotSearchTime(c.kind);
    EXPECT_EQ(capture.Finish(), c.output);
  }
}

TEST_F(TimeFixture, TinyTargetResetsUsage) {
  TimeSettings s = SuddenDeath(900, 1000);
  // Starts nonzero so that the reset is visible: a clock this short forces the target to 1, and
  // the usage percentage is dropped with it.
  s.usage = 20;
  s.Apply();
  StdoutCapture capture;
  AllotSearchTime(kTimeNormal);
  capture.Finish();
  EXPECT_EQ(SearchTargetTime, 1);
  EXPECT_EQ(TimeUsagePercent, 0);
}

TEST_F(TimeFixture, ZeroMoveCountsDoNotDivideByZero) {
  TimeSettings s = MovesAndTime(40, 120);
  // Both counts would serve as divisors of the average. The exact allotment is left open; only a
  // positive target with a limit at or above it is required.
  s.primary_moves = 0;
  s.moves_left = 0;
  s.Apply();
  StdoutCapture capture;
  AllotSearchTime(kTimeNormal);
  capture.Finish();
  EXPECT_GT(SearchTargetTime, 0);
  EXPECT_GE(SearchAbsoluteTimeLimit, SearchTargetTime);
}

namespace {

// The state of a running search as the stop test sees it.
struct StopCase {
  // The members up to expected have no default, so a StopCase declared on its own holds garbage in
  // them until Make fills them.
  const char* label;
  int iteration;
  uint32_t elapsed;
  int boundary;
  int expected;
  // The defaults describe a calm search: the value equals that of the completed iteration, it lies
  // above the window bottom, and the first root move is already done. A row changes only what its
  // rule needs.
  int target = 1000, limit = 5000;
  int value = 10, completed = 10, window_low = -100;
  int root_moves = 20, searched = 3, fail_low = 0;
  int easy = 0, fixed = 0, pondering = 0, analyze = 0;
  int budget = 0;
  uint64_t nodes = 100;
  // Large enough that elapsed + 500 stays below it in the ordinary rows; the rows about a clock
  // nearly gone lower it.
  int clock = 100000;
};

void ApplyStopCase(const StopCase& c, SearchBlock* tree) {
  CurrentIteration = c.iteration;
  SearchTargetTime = c.target;
  SearchAbsoluteTimeLimit = c.limit;
  IterationValue = c.value;
  CompletedIterationValue = c.completed;
  RootWindowLow = c.window_low;
  RootMoveCount = c.root_moves;
  for (int i = 0; i < c.root_moves; i++) RootMoveTable[i].status = i < c.searched ? kRootSearched : 0;
  // Must come after the loop, which assigns the status and would erase the fail-low bit.
  RootMoveTable[0].status |= c.fail_low;
  EasyMoveFlag = c.easy;
  FixedMoveTime = c.fixed;
  PonderingFlag = c.pondering;
  AnalyzeMode = c.analyze;
  SearchNodeBudget = c.budget;
  tree->nodes_searched = c.nodes;
  EngineClock = c.clock;
  // The start is not 0, so a stop test that read the clock itself instead of the difference would
  // give wrong answers.
  DisplayStartTime = 50000;
  fake_now = 50000 + c.elapsed;
}

StopCase Make(const char* label, int iteration, uint32_t elapsed, int boundary, int expected) {
  StopCase c;
  c.label = label;
  c.iteration = iteration;
  c.elapsed = elapsed;
  c.boundary = boundary;
  c.expected = expected;
  return c;
}

}  // namespace

TEST_F(TimeFixture, StopTestCases) {
  DisplayOptions = 0;
  std::vector<StopCase> cases;
  // Takes the row by value, lets the caller's lambda alter that copy and stores it, so each row
  // states only its deviation from the calm defaults.
  auto add = [&](StopCase c, auto&& change) {
    change(c);
    cases.push_back(c);
  };
  auto same = [](StopCase&) {};
  // The node count is 100 in both budget rows: a budget of 100 stops and 101 does not. The rule
  // also holds in iteration 1, where time alone would not stop the search.
  add(Make("node budget reached, even in iteration 1", 1, 0, 0, 1), [](StopCase& c) { c.budget = 100; });
  add(Make("node budget not reached", 1, 0, 0, 0), [](StopCase& c) { c.budget = 101; });
  add(Make("iterations 1 and 2 never stop on time", 2, 999999, 1, 0), same);
  add(Make("single root move stops after iteration 4", 5, 0, 0, 1), [](StopCase& c) {
    c.root_moves = 1;
    c.searched = 0;
  });
  add(Make("single root move at iteration 4 goes on", 4, 0, 0, 0), [](StopCase& c) {
    c.root_moves = 1;
    c.searched = 0;
  });
  add(Make("single root move while pondering goes on", 5, 0, 0, 0), [](StopCase& c) {
    c.root_moves = 1;
    c.searched = 0;
    c.pondering = 1;
  });
  add(Make("past the absolute limit", 3, 5001, 0, 1), same);
  add(Make("pondering never stops on time", 3, 99999, 1, 0), [](StopCase& c) { c.pondering = 1; });
  add(Make("analysis never stops on time", 3, 99999, 1, 0), [](StopCase& c) { c.analyze = 1; });
  // A third of the target is 1000 / 3 = 333, and reaching it is enough.
  add(Make("easy move after a third of the target", 3, 333, 0, 1), [](StopCase& c) { c.easy = 1; });
  add(Make("easy move before a third", 3, 332, 0, 0), [](StopCase& c) { c.easy = 1; });
  // 40 is past a third of 100, yet the search goes on: the easy-move shortcut does not apply to
  // targets this short.
  add(Make("easy move, target of one second or less", 3, 40, 0, 0), [](StopCase& c) {
    c.easy = 1;
    c.target = 100;
  });
  add(Make("before the target", 3, 999, 1, 0), same);
  // A fixed time ends the search at the target even inside the tree, where a calm search would run
  // on.
  add(Make("fixed time reached", 3, 1000, 0, 1), [](StopCase& c) { c.fixed = 1000; });
  // -100 is 110 below the completed value, a drop that would otherwise buy more time. With only
  // the first move searched and the value at the window bottom, the search stops at the target
  // instead.
  add(Make("first move searched, value at the window bottom", 3, 1000, 0, 1), [](StopCase& c) {
    c.searched = 1;
    c.value = c.window_low;
  });
  add(Make("calm, between target and twice it, inside the tree", 3, 1500, 0, 0), same);
  add(Make("calm, between target and twice it, at a root move", 3, 1500, 1, 1), same);
  add(Make("calm, first root move still being searched", 3, 1500, 0, 1), [](StopCase& c) { c.searched = 1; });
  add(Make("calm, past twice the target", 3, 2001, 0, 1), same);
  add(Make("troubled (value dropped 25) before 2.5 x target", 3, 2499, 1, 0),
      [](StopCase& c) { c.value = c.completed - 25; });
  add(Make("troubled, 2.5 x target passed: root boundary rule", 3, 2500, 0, 0),
      [](StopCase& c) { c.value = c.completed - 25; });
  add(Make("troubled, 2.5 x target passed, at a root move", 3, 2500, 1, 1),
      [](StopCase& c) { c.value = c.completed - 25; });
  // 1200 + 500 equals the clock of 1700, so the extension for trouble is refused. The rule for
  // calm searches then decides, and inside the tree it lets the search go on.
  add(Make("troubled but clock nearly gone", 3, 1200, 0, 0), [](StopCase& c) {
    c.value = c.completed - 25;
    c.clock = 1700;  // elapsed + 500 not below the clock; value drop small: r
  });
  // The raised limit keeps the default of 5000 from ending the search first, so the deep-trouble
  // rule itself is what gets tested.
  add(Make("deep trouble (fail low) keeps searching", 3, 4000, 1, 0), [](StopCase& c) {
    c.fail_low = kRootFailLow1;
    c.limit = 99999;
  });
  add(Make("deep trouble stops at 7 x target", 3, 7000, 0, 1), [](StopCase& c) {
    c.value = c.completed - 68;
    c.limit = 99999;
  });
  // 3000 + 500 is not below the clock of 3500, so even a drop of 68 gets no more time, although 7
  // x target is still far off.
  add(Make("deep trouble, clock nearly gone", 3, 3000, 0, 1), [](StopCase& c) {
    c.value = c.completed - 68;
    c.limit = 99999;
    c.clock = 3500;
  });
  add(Make("large winning value is not trouble", 3, 1500, 0, 0), [](StopCase& c) {
    c.completed = 1000;
    c.value = 960;  // dropped 40 but still above 350 and not 50 below
  });
  // A calm search would stop here, past the target and at a root move; going on shows that the
  // drop of 60 counts as trouble.
  add(Make("a winning value 60 lower is trouble", 3, 1500, 1, 0), [](StopCase& c) {
    c.completed = 1000;
    c.value = 940;
  });
  // A drop of 100 is large, but 900 is above 550, so only the ordinary extension applies; it ended
  // at 2500.
  add(Make("deep trouble needs a value of at most 550", 3, 2600, 1, 1), [](StopCase& c) {
    c.completed = 1000;
    c.value = 900;
    c.limit = 99999;
  });

  SearchBlock* tree = TestBlock();
  for (const StopCase& c : cases) {
    ApplyStopCase(c, tree);
    EXPECT_EQ(SearchTimeIsUp(tree, c.boundary), c.expected) << c.label;
  }
  PonderingFlag = AnalyzeMode = 0;
  FixedMoveTime = 0;
  SearchNodeBudget = 0;
}

// Very fast controls, the fake clock driving the stop test as a search would
// in its worst state (inside the tree, polled every centisecond, in trouble
// or not): a move started with more than the reserve on the clock arrives
// before the flag falls, and the game goes on until the clock is down to it.
TEST_F(TimeFixture, NoMoveCanOverrunAFastControl) {
  DisplayOptions = 0;
  SearchBlock* tree = TestBlock();
  constexpr int kAfterStop = 2;  // cs after the stop: the poll interval and the move's way out
  const struct {
    const char* label;
    int ponder, computer, tournament, increment;
  } settings[] = {
      {"level 0 0:04 0, pondering", 1, 0, 0, 0},
      {"level 0 0:04 0, no pondering", 0, 0, 0, 0},
      {"level 0 0:04 0, computer opponent", 1, 1, 0, 0},
      {"tournament, increment 0.05 s", 1, 0, 1, 5},
  };
  for (const auto& setting : settings) {
    for (const bool troubled : {false, true}) {
      // 400 centiseconds are 4 seconds for each side.
      TimeSettings t = SuddenDeath(400, 400, setting.increment);
      t.ponder = setting.ponder;
      t.computer = setting.computer;
      t.tournament = setting.tournament;
      t.Apply();
      int moves = 0;
      for (; moves < 200 && EngineClock > kClockReserve; moves++) {
        const int own = EngineClock;
        {
          // The braces end this capture before the assertion below can print and before the next
          // capture starts.
          StdoutCapture capture;
          AllotSearchTime(kTimeNormal);
        }
        StopCase state = Make("", 3, 0, 0, 0);
        state.target = SearchTargetTime;
        state.limit = SearchAbsoluteTimeLimit;
        state.clock = own;
        if (troubled) {
          // Far below the completed value of 10, so the stop test sees trouble and spends as much
          // as it allows.
          state.value = -300;
          state.fail_low = 1;
        }
        ApplyStopCase(state, tree);
        int elapsed = 0;
        // The bound keeps a stop test that never fires from hanging the run; used would then
        // exceed the clock and the assertion would fail.
        while (!SearchTimeIsUp(tree, 0) && elapsed < 100000) {
          fake_now++;
          elapsed++;
        }
        const int used = elapsed + kAfterStop;
        ASSERT_LT(used, own) << setting.label << (troubled ? ", troubled" : "") << ": move " << moves + 1 << ", limit "
                             << SearchAbsoluteTimeLimit;
        StdoutCapture capture;
        // Both sides are charged the same amount, so the clocks stay level and the reduction for
        // being behind does not shorten the engine's moves.
        ChargeClockForMove(used, 0);
        ChargeClockForMove(used, 1);
      }
      // With no increment the clock only runs down; it takes many moves.
      EXPECT_GE(moves, setting.increment ? 200 : 25) << setting.label << (troubled ? ", troubled" : "");
    }
  }
}

TEST_F(TimeFixture, ElapsedTimeIsRightAcrossAClockWrap) {
  DisplayOptions = 0;
  SearchBlock* tree = TestBlock();
  StopCase c = Make("wrap", 3, 0, 0, 0);
  ApplyStopCase(c, tree);
  // Has to follow ApplyStopCase, which sets both clock values itself. In 32-bit unsigned
  // arithmetic 0x100 - 0xffffff00 = 0x200 = 512.
  DisplayStartTime = 0xffffff00u;
  fake_now = 0x00000100u;  // 512 cs later
  SearchTargetTime = 600;
  EXPECT_EQ(SearchTimeIsUp(tree, 1), 0);
  SearchAbsoluteTimeLimit = 511;
  EXPECT_EQ(SearchTimeIsUp(tree, 1), 1);
  // An elapsed time equal to the limit is not over it, so the stop expected next comes from the
  // target.
  SearchAbsoluteTimeLimit = 512;
  SearchTargetTime = 512;
  EXPECT_EQ(SearchTimeIsUp(tree, 1), 1);  // target reached, at a root move
}

TEST_F(TimeFixture, StatusLineEveryFifteenSeconds) {
  DisplayOptions = 32 | 64;
  SearchBlock* tree = TestBlock();
  StopCase c = Make("status", 7, 1600, 0, 0);
  c.pondering = 1;
  c.nodes = 300000;
  ApplyStopCase(c, tree);
  RootSideToMove = 0;
  MoveNumber = 12;
  MeasuredNodesPerSecond = 2500000;
  // 1600 have elapsed, so the line is due. It then becomes due at 3000, and the second call at the
  // same elapsed time prints nothing.
  NextStatusLineTime = 1500;
  // Not covered by the fixture, so it is saved and restored here, as is the side to move.
  const int saved_noise = NoiseLevel;
  NoiseLevel = 200000;
  snprintf(tree->root_move_text, sizeof tree->root_move_text, "Nf3     ");
  snprintf(tree->root_move_count_text, sizeof tree->root_move_count_text, "3/20");
  StdoutCapture capture;
  EXPECT_EQ(SearchTimeIsUp(tree, 0), 0);
  EXPECT_EQ(capture.Finish(), "                7    16.00   3/20?  12. ... Nf3     (2.5Mnps)             \r");
  EXPECT_EQ(NextStatusLineTime, 3000u);
  StdoutCapture again;
  SearchTimeIsUp(tree, 0);  // not due before 30 seconds
  EXPECT_EQ(again.Finish(), "");
  PonderingFlag = 0;
  RootSideToMove = 1;
  NoiseLevel = saved_noise;
}

TEST_F(TimeFixture, ChargingClocks) {
  struct Case {
    const char* label;
    int used, side;
    int engine, opponent, moves_left, increment, sudden_death;
    // The side that moved pays first, is held at 0, and then gets its increment: 5000 - 10000
    // gives 0, plus 300 is 300. The engine's last move of a control adds the secondary 90000 to
    // both clocks, so 7000 becomes 97000, and sets 30 moves to go. An opponent's move leaves the
    // move count alone.
    int engine_after, opponent_after, moves_left_after, sudden_death_after;
    const char* output;
  } cases[] = {
      {"engine move", 1000, 0, 5000, 7000, 10, 0, 0, 4000, 7000, 9, 0, ""},
      {"more than the clock leaves 0", 10000, 0, 5000, 7000, 10, 0, 0, 0, 7000, 9, 0, ""},
      {"... plus the increment", 10000, 0, 5000, 7000, 10, 300, 0, 300, 7000, 9, 0, ""},
      {"opponent move with increment", 2000, 1, 5000, 7000, 10, 300, 0, 5000, 5300, 10, 0, ""},
      {"opponent over the clock", 9000, 1, 5000, 7000, 10, 0, 0, 5000, 0, 10, 0, ""},
      {"control reached", 1000, 0, 5000, 7000, 1, 100, 0, 4000 + 90000 + 100, 97000, 30, 0, "time control reached\n"},
      {"control reached, sudden death follows", 1000, 0, 5000, 7000, 1, 0, 2, 94000, 97000, 30, 1,
       "time control reached\n"},
  };
  for (const Case& c : cases) {
    EngineClock = c.engine;
    OpponentClock = c.opponent;
    MovesToTimeControl = c.moves_left;
    TimeIncrement = c.increment;
    SuddenDeathState = c.sudden_death;
    StdoutCapture capture;
    ChargeClockForMove(c.used, c.side);
    EXPECT_EQ(capture.Finish(), c.output) << c.label;
    EXPECT_EQ(EngineClock, c.engine_after) << c.label;
    EXPECT_EQ(OpponentClock, c.opponent_after) << c.label;
    EXPECT_EQ(MovesToTimeControl, c.moves_left_after) << c.label;
    EXPECT_EQ(SuddenDeathState, c.sudden_death_after) << c.label;
  }
}

// Long controls and large increments add up over a game: the clocks stop at
// the top of their range instead of wrapping (which reads as no time left).
TEST_F(TimeFixture, ClocksSaturateOverALongGame) {
  constexpr int kLongest = 360000000;  // the longest time a command sets
  const struct {
    const char* label;
    int moves, increment, sudden_death;
  } cases[] = {
      {"level 1 6000000 0", 1, 0, 0},
      {"level 0 1 3600000", 1000, kLongest, 1},
  };
  for (const auto& c : cases) {
    TimeSettings settings;
    // With one move per control each engine move adds the full time again. From 360000000 the
    // fifth addition passes INT32_MAX (2147483647), so 20 moves are plenty.
    settings.primary_moves = settings.secondary_moves = settings.moves_left = c.moves;
    settings.primary_time = settings.secondary_time = settings.engine = settings.opponent =
        c.sudden_death ? 6000 : kLongest;
    settings.increment = c.increment;
    settings.sudden_death = c.sudden_death;
    settings.Apply();
    for (int move = 0; move < 20; move++) {
      StdoutCapture capture;
      AllotSearchTime(kTimeNormal);
      EXPECT_GT(SearchTargetTime, 100) << c.label << " move " << move;
      EXPECT_GE(SearchAbsoluteTimeLimit, SearchTargetTime) << c.label << " move " << move;
      const int before = EngineClock, opponent_before = OpponentClock;
      // The opponent goes first because the engine's charge is the one that reaches the control
      // and tops up both clocks. In the other order the opponent's clock would end 100 short of
      // INT32_MAX in the first case.
      ChargeClockForMove(100, 1);
      ChargeClockForMove(100, 0);
      capture.Finish();
      EXPECT_GE(EngineClock, before - 100) << c.label << " move " << move;
      EXPECT_GE(OpponentClock, opponent_before - 100) << c.label << " move " << move;
    }
    EXPECT_EQ(EngineClock, INT32_MAX) << c.label;
    EXPECT_EQ(OpponentClock, INT32_MAX) << c.label;
  }
}

TEST(WallClock, CentisecondsOfTheTimeOfDay) {
  timeval before, after;
  gettimeofday(&before, nullptr);
  const uint32_t now = SystemWallClockCentiseconds();
  gettimeofday(&after, nullptr);
  auto centiseconds = [](const timeval& t) {
    // Multiplied in 64 bits and then cut to 32, the same reduction modulo 2^32 that the reader's
    // result has; the counter wraps about every 497 days.
    return static_cast<uint32_t>(static_cast<uint64_t>(t.tv_sec) * 100 + t.tv_usec / 10000);
  };
  // Between the two readings however long the thread waited; unsigned, so
  // right across a wrap too.
  EXPECT_LE(now - centiseconds(before), centiseconds(after) - centiseconds(before));
  EXPECT_EQ(WallClockReader, &SystemWallClockCentiseconds);
}
