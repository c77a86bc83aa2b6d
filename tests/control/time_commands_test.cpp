// Time commands: what each stores in the time-control globals, its exact
// messages, and the refusals and clamps that keep the clocks sane.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control/control_test_support.h"
#include "control/game_state.h"
#include "control/integer_argument.h"
#include "control/interpreter.h"
#include "control/time_commands.h"
#include "test_support.h"

namespace {

// The globals outlive each command, so every table case starts from here: 60 moves in 30 minutes,
// then 30 moves in 15, with no increment, reserve or search limit. A time global that a new case
// changes needs a line here too, or its value leaks into the cases after it.
void ResetTimeGlobals() {
  // Clocks and control times count hundredths of a second: 30 minutes * 60 * 100 = 180000.
  EngineClock = OpponentClock = 180000;
  PrimaryControlMoves = 60;
  PrimaryControlTime = 180000;
  SecondaryControlMoves = 30;
  SecondaryControlTime = 90000;
  // Kept equal to PrimaryControlMoves, as at the start of a game; the clock cases print it as "60
  // moves to next time control".
  MovesToTimeControl = 60;
  TimeIncrement = SuddenDeathState = OperatorTime = SurplusThreshold = 0;
  TimeUsagePercent = TimebookFactor = TimebookSpan = FixedMoveTime = 0;
  IterationDepthCap = SearchNodeBudget = 0;
  AdaptiveNps = 0;
  AdaptiveHashMin = AdaptiveHashMax = AdaptivePawnHashMin = AdaptivePawnHashMax = 0;
  PonderEnabled = 1;
  XboardMode = IcsMode = 0;
  ThinkingFlag = PonderingFlag = 0;
  EndOnTimeForfeit = 0;
  // With 1 the engine plays white, so the first number of `timeleft` (white's clock) goes to
  // EngineClock and a flag claim in `otime` reads 1-0.
  EngineColor = 1;
  SearchTargetTime = 0;
  DisplayOptions = 0xcff;
  // The expected texts are compared with what StdoutCapture collects, so messages have to go to
  // stdout.
  MessageStream = stdout;
  LogFile = nullptr;
}

// Puts the line where the dispatcher looks for it and returns the dispatcher's verdict. The "%s"
// format keeps a percent sign in a line literal, and a line longer than the buffer would be cut.
CommandResult RunLine(const char* line) {
  snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "%s", line);
  return DispatchCommandLine(TestBlock());
}

// One global to check after the command. The pointer is read when the check runs, not when the
// table is built. Only int variables fit, so the adaptive table sizes, compared with uint64_t
// values, have a test of their own.
struct Expect {
  const char* name;
  int* variable;
  int value;
};

// #var turns the argument into text as it is written, so a failed check names the global and not
// just its value.
#define E(var, value) \
  Expect { #var, &(var), (value) }

struct Setting {
  int* variable;
  int value;
};

// One row of the table. `lines` must hold at least one command, because the last one is taken with
// back(). An empty `output` demands that the command print nothing at all.
struct Case {
  const char* label;
  std::vector<Setting> before;     // set after the defaults
  std::vector<const char*> lines;  // all but the last only prepare
  std::string output;              // of the last line
  std::vector<Expect> expected;
  // Rows that leave out this sixth value expect kHandled. That includes usage messages and refused
  // values: a command that answers with an error has still been handled. The two busy rows expect
  // kRefusedBusy.
  CommandResult result = kHandled;
};

// TestBlock() runs before the reset, so the reset has the last word on the globals it lists.
// Resetting again in TearDown keeps the last command's values from reaching other tests in the
// same process.
class TimeCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestBlock();
    ResetTimeGlobals();
  }
  void TearDown() override { ResetTimeGlobals(); }
};

// Refused commands are checked for what they leave alone as well as for their message: `level -5 5
// 0` must not touch the clocks or the move counts. The two `timebook` arguments are judged
// separately, so a factor of 600 is refused while the span of 10 is still stored, and the other
// way round.
TEST_F(TimeCommandTest, StoresClampsRefusesAndAnnounces) {
  // Shared by a bare `time`, which restores these controls, and `time 40`, which leaves them as
  // they are.
  const std::string both_60_30 =
      "60 moves/30 minutes primary time control\n60 moves/30 minutes secondary time control\n";
  // The same notation means different things to different commands. `level 40 0:30 0` and
  // `operator 1:30` read minutes:seconds, giving 3000 and 9000, while `settc 30 5:00 10` and
  // `clock 10 2:20` read hours:minutes, giving 300 minutes = 1800000 and 140 minutes = 840000.
  // Console `time` takes minutes, but under xboard it takes hundredths, and it is accepted there
  // while the engine thinks. Console `time` also sets the surplus threshold to a sixth of the
  // primary time: 720000 / 6 = 120000. Sudden death is stored as 1000 moves.
  const Case cases[] = {
      {"level moves/minutes",
       {},
       {"level 40 5 0"},
       "40 moves/5 minutes primary time control\n40 moves/5 minutes secondary time control\n",
       {E(EngineClock, 30000), E(OpponentClock, 30000), E(MovesToTimeControl, 40), E(PrimaryControlMoves, 40),
        E(SecondaryControlMoves, 40), E(PrimaryControlTime, 30000), E(SecondaryControlTime, 30000),
        E(SuddenDeathState, 0), E(TimeIncrement, 0)}},
      {"level sudden death with increment",
       {},
       {"level 0 2 12"},
       " game/2 minutes primary time control\nincrement 12 seconds.\n",
       {E(SuddenDeathState, 1), E(PrimaryControlMoves, 1000), E(SecondaryControlMoves, 1000),
        E(MovesToTimeControl, 1000), E(EngineClock, 12000), E(OpponentClock, 12000), E(TimeIncrement, 1200)}},
      {"level m:ss as interfaces send it",
       {},
       {"level 40 0:30 0"},
       "40 moves/0 minutes primary time control\n40 moves/0 minutes secondary time control\n",
       {E(EngineClock, 3000), E(PrimaryControlTime, 3000), E(SecondaryControlTime, 3000)}},
      {"level m:ss sudden death",
       {},
       {"level 0 1:30 2"},
       " game/1 minutes primary time control\nincrement 2 seconds.\n",
       {E(EngineClock, 9000), E(OpponentClock, 9000), E(TimeIncrement, 200)}},
      {"level negative moves refused",
       {},
       {"level -5 5 0"},
       "ERROR, number of moves must be >= 0\n",
       {E(EngineClock, 180000), E(PrimaryControlMoves, 60), E(MovesToTimeControl, 60)}},
      {"level huge values clamped",
       {},
       {"level 99999999999 99999999999 99999999999"},
       "1000 moves/60000 minutes primary time control\n1000 moves/60000 minutes secondary time control\n"
       "increment 3600000 seconds.\n",
       {E(PrimaryControlMoves, 1000), E(EngineClock, kMaxCommandTime), E(TimeIncrement, kMaxCommandTime)}},
      {"level usage", {}, {"level 40 5"}, "usage:  level <nmoves> <stime> <inc>\n", {E(EngineClock, 180000)}},

      {"console time restores 60/30",
       {},
       {"level 40 5 3", "time"},
       both_60_30,
       {E(EngineClock, 180000), E(OpponentClock, 180000), E(PrimaryControlMoves, 60), E(SecondaryControlMoves, 60),
        E(SecondaryControlTime, 180000), E(TimeIncrement, 0), E(SurplusThreshold, 30000)}},
      {"console time number alone changes nothing", {}, {"time 40"}, both_60_30, {E(PrimaryControlMoves, 60)}},
      {"console time sudden death",
       {},
       {"time sd 10"},
       " game/10 minutes primary time control\n",
       {E(SuddenDeathState, 1), E(PrimaryControlMoves, 1000), E(MovesToTimeControl, 1000), E(EngineClock, 60000),
        E(OpponentClock, 60000)}},
      {"console time full control",
       {},
       {"time 40 120 20 60 5"},
       "40 moves/120 minutes primary time control\n20 moves/60 minutes secondary time control\n"
       "increment 5 seconds.\n",
       {E(PrimaryControlMoves, 40), E(MovesToTimeControl, 40), E(PrimaryControlTime, 720000),
        E(SecondaryControlMoves, 20), E(SecondaryControlTime, 360000), E(TimeIncrement, 500),
        E(SurplusThreshold, 120000), E(EngineClock, 720000)}},
      {"console time sudden death after the first control",
       {},
       {"time 40 120 sd 60"},
       "40 moves/120 minutes primary time control\ngame/60 minutes secondary time control\n",
       {E(SuddenDeathState, 2), E(SecondaryControlMoves, 1000), E(SecondaryControlTime, 360000)}},
      {"console time zero moves refused",
       {},
       {"time 0 30"},
       "ERROR, number of moves must be > 0\n",
       {E(PrimaryControlMoves, 60), E(EngineClock, 180000)}},
      {"console time zero secondary moves refused",
       {},
       {"time 40 30 0 30"},
       "ERROR, number of moves must be > 0\n",
       {E(PrimaryControlMoves, 60), E(SecondaryControlMoves, 30)}},
      {"console time huge minutes clamped",
       {},
       {"time 40 99999999999"},
       "40 moves/60000 minutes primary time control\n40 moves/60000 minutes secondary time control\n",
       {E(EngineClock, kMaxCommandTime), E(SurplusThreshold, kMaxCommandTime / 6)}},
      {"console time busy", {{&ThinkingFlag, 1}}, {"time sd 10"}, "", {E(EngineClock, 180000)}, kRefusedBusy},

      {"xboard time", {{&XboardMode, 1}}, {"time 6000"}, "", {E(EngineClock, 6000), E(PrimaryControlMoves, 60)}},
      {"xboard time while thinking", {{&XboardMode, 1}, {&ThinkingFlag, 1}}, {"time 4500"}, "", {E(EngineClock, 4500)}},
      {"xboard time clamped", {{&XboardMode, 1}}, {"time 99999999999"}, "", {E(EngineClock, kMaxCommandTime)}},
      {"xboard time missing argument",
       {{&XboardMode, 1}},
       {"time"},
       "usage:  time <time(unit=.01 secs))>\n",
       {E(EngineClock, 180000)}},
      {"otime claims on time",
       {{&XboardMode, 1}, {&EndOnTimeForfeit, 1}},
       {"otime 0"},
       "1-0 {Black ran out of time}\n",
       {E(OpponentClock, 0)}},
      {"otime claims for black",
       {{&XboardMode, 1}, {&EndOnTimeForfeit, 1}, {&EngineColor, 0}},
       {"otime 1"},
       "0-1 {White ran out of time}\n",
       {E(OpponentClock, 1)}},
      {"otime without flag", {{&XboardMode, 1}}, {"otime 0"}, "", {E(OpponentClock, 0)}},
      {"otime outside xboard", {{&EndOnTimeForfeit, 1}}, {"otime 0"}, "", {E(OpponentClock, 0)}},
      {"otime usage", {}, {"otime"}, "usage:  otime <time(unit=.01 secs))>\n", {E(OpponentClock, 180000)}},
      {"timeleft engine black",
       {{&EngineColor, 0}},
       {"timeleft 300 200"},
       "",
       {E(EngineClock, 20000), E(OpponentClock, 30000)}},
      {"timeleft engine white", {}, {"timeleft 300 200"}, "", {E(EngineClock, 30000), E(OpponentClock, 20000)}},
      {"timeleft clamped",
       {},
       {"timeleft 99999999999 -99999999999"},
       "",
       {E(EngineClock, kMaxCommandTime), E(OpponentClock, -kMaxCommandTime)}},
      {"timeleft usage", {}, {"timeleft 5"}, "usage:  timeleft <wtime> <btime>\n", {E(EngineClock, 180000)}},

      {"settc hours:minutes",
       {},
       {"settc 30 5:00 10"},
       "time remaining: 300:00 (Vorlan).\ntime remaining:  10:00 (opponent).\n30 moves to next time control (Vorlan)\n",
       {E(MovesToTimeControl, 30), E(EngineClock, 1800000), E(OpponentClock, 60000)}},
      {"settc sudden death line",
       {{&SuddenDeathState, 1}},
       {"settc 5 1 1"},
       "time remaining:   1:00 (Vorlan).\ntime remaining:   1:00 (opponent).\nSudden-death time control in effect\n",
       {E(MovesToTimeControl, 5)}},
      {"settc zero moves refused",
       {},
       {"settc 0 10 10"},
       "ERROR, number of moves must be > 0\n",
       {E(MovesToTimeControl, 60), E(EngineClock, 180000)}},
      {"settc huge moves cut",
       {},
       {"settc 99999999999 1 1"},
       "time remaining:   1:00 (Vorlan).\ntime remaining:   1:00 (opponent).\n1000 moves to next time control "
       "(Vorlan)\n",
       {E(MovesToTimeControl, 1000)}},
      {"settc huge clock clamped",
       {},
       {"settc 10 99999999999 1"},
       "time remaining: 60000:00 (Vorlan).\ntime remaining:   1:00 (opponent).\n10 moves to next time control "
       "(Vorlan)\n",
       {E(EngineClock, kMaxCommandTime)}},
      {"settc busy", {{&PonderingFlag, 1}}, {"settc 30 5 5"}, "", {E(MovesToTimeControl, 60)}, kRefusedBusy},
      {"settc usage", {}, {"settc 30 5"}, "usage:  settc <moves> <ctime> <otime>\n", {E(MovesToTimeControl, 60)}},
      {"clock both",
       {},
       {"clock 10 2:20"},
       "time remaining   0:10 (Vorlan)    2:20 (opponent).\n60 moves to next time control (Vorlan)\n",
       {E(EngineClock, 60000), E(OpponentClock, 840000)}},
      {"clock shows only",
       {},
       {"clock"},
       "time remaining   0:30 (Vorlan)    0:30 (opponent).\n60 moves to next time control (Vorlan)\n",
       {E(EngineClock, 180000)}},
      {"clock below operator reserve",
       {},
       {"operator 2:00", "clock 1"},
       "ERROR:  remaining time less than operator time\nERROR:  resetting operator time to 0:00.\n"
       "ERROR:  use \"operator n\" command to correct.\n"
       "time remaining   0:01 (Vorlan)    0:30 (opponent).\n60 moves to next time control (Vorlan)\n",
       {E(EngineClock, 6000), E(OperatorTime, 0)}},
      {"operator m:ss",
       {},
       {"operator 1:30"},
       "reserving 90 seconds per move for operator overhead.\n",
       {E(OperatorTime, 9000)}},
      {"operator clamped",
       {},
       {"operator 99999999999"},
       "reserving 3600000 seconds per move for operator overhead.\n",
       {E(OperatorTime, kMaxCommandTime)}},
      {"operator usage", {}, {"operator"}, "usage:  operator <seconds>\n", {E(OperatorTime, 0)}},
      {"surplus", {}, {"surplus 20"}, "time surplus set to  20:00.\n", {E(SurplusThreshold, 120000)}},
      {"surplus shows",
       {{&SurplusThreshold, 3000}},
       {"surplus"},
       "time surplus set to  30.00.\n",
       {E(SurplusThreshold, 3000)}},
      {"usage clamps up",
       {},
       {"usage 80"},
       "time usage up front set to 50 percent increase/(-)decrease.\n",
       {E(TimeUsagePercent, 50)}},
      {"usage clamps down",
       {},
       {"usage -80"},
       "time usage up front set to -50 percent increase/(-)decrease.\n",
       {E(TimeUsagePercent, -50)}},
      {"usage huge",
       {},
       {"usage 99999999999"},
       "time usage up front set to 50 percent increase/(-)decrease.\n",
       {E(TimeUsagePercent, 50)}},
      {"timebook", {}, {"timebook 100 10"}, "", {E(TimebookFactor, 100), E(TimebookSpan, 10)}},
      {"timebook bad factor",
       {},
       {"timebook 600 10"},
       "ERROR, factor must be >= 0 and <= 500\n",
       {E(TimebookFactor, 0), E(TimebookSpan, 10)}},
      {"timebook bad span",
       {},
       {"timebook 100 -1"},
       "ERROR, span must be >= 0 and <= 30\n",
       {E(TimebookFactor, 100), E(TimebookSpan, 0)}},
      {"timebook usage", {}, {"timebook 100"}, "usage:  timebook <percentage> <move span>\n", {E(TimebookFactor, 0)}},
      {"st", {}, {"st 2.5"}, "search time set to 2.50.\n", {E(FixedMoveTime, 250)}},
      {"st huge", {}, {"st 1e30"}, "search time set to 3600000.00.\n", {E(FixedMoveTime, kMaxCommandTime)}},
      {"st not a number", {{&FixedMoveTime, 100}}, {"st nan"}, "search time set to 0.00.\n", {E(FixedMoveTime, 0)}},
      {"st negative", {}, {"st -3"}, "search time set to 0.00.\n", {E(FixedMoveTime, 0)}},
      {"st usage", {}, {"st"}, "usage:  st <time>\n", {E(FixedMoveTime, 0)}},
      {"sd", {}, {"sd 8"}, "search depth set to 8.\n", {E(IterationDepthCap, 8)}},
      {"sd negative", {}, {"sd -4"}, "search depth set to 0.\n", {E(IterationDepthCap, 0)}},
      {"sd usage", {}, {"sd"}, "usage:  sd <depth>\n", {E(IterationDepthCap, 0)}},
      {"depth", {}, {"depth 12"}, "search depth set to 12.\n", {E(IterationDepthCap, 12)}},
      {"depth usage", {}, {"depth"}, "usage:  depth <n>\n", {E(IterationDepthCap, 0)}},
      {"sn switches pondering off",
       {},
       {"sn 100000"},
       "search nodes set to 100000.\n",
       {E(SearchNodeBudget, 100000), E(PonderEnabled, 0)}},
      {"sn usage", {}, {"sn"}, "usage:  sn <nodes>\n", {E(SearchNodeBudget, 0), E(PonderEnabled, 1)}},
      {"adaptive",
       {},
       {"adaptive 1M 16M 256M 1M 32M"},
       "adaptive estimated NPS =     1M\nadaptive minimum hsize =    16M\nadaptive maximum hsize =   256M\n"
       "adaptive minimum psize =     1M\nadaptive maximum psize =    32M\n",
       {E(AdaptiveNps, 1000000)}},
      {"adaptive usage", {}, {"adaptive 1M 16M 256M"}, "usage:  adaptive NPS min max\n", {E(AdaptiveNps, 0)}},
  };
  // Checks use EXPECT and carry the label, so one failing row does not hide the rows after it.
  for (const Case& c : cases) {
    ResetTimeGlobals();
    // Has to follow the reset, which would otherwise wipe out the flags a row depends on.
    for (const Setting& s : c.before) *s.variable = s.value;
    // Writing i + 1 < size() avoids size() - 1, which would wrap around for an empty list. Each
    // preparing line gets its own short-lived capture, so its messages stay out of the compared
    // output.
    for (size_t i = 0; i + 1 < c.lines.size(); i++) {
      StdoutCapture quiet;
      RunLine(c.lines[i]);
    }
    StdoutCapture capture;
    const CommandResult result = RunLine(c.lines.back());
    // Collected before any check runs, so text printed by a failing check cannot end up in the
    // compared output.
    const std::string output = capture.Finish();
    EXPECT_EQ(result, c.result) << c.label;
    EXPECT_EQ(output, c.output) << c.label;
    for (const Expect& e : c.expected) EXPECT_EQ(*e.variable, e.value) << c.label << ": " << e.name;
  }
}

// Shows that the suffixes differ by argument: speed counts in decimal, so 500k is 500000 nodes per
// second, while sizes count in binary, so 16M is 16 << 20 = 16777216 bytes.
TEST_F(TimeCommandTest, AdaptiveStoresByteSizes) {
  StdoutCapture quiet;
  RunLine("adaptive 500k 16M 256M 1M 32M");
  EXPECT_EQ(AdaptiveNps, 500000);
  EXPECT_EQ(AdaptiveHashMin, uint64_t{16} << 20);
  EXPECT_EQ(AdaptiveHashMax, uint64_t{256} << 20);
  EXPECT_EQ(AdaptivePawnHashMin, uint64_t{1} << 20);
  EXPECT_EQ(AdaptivePawnHashMax, uint64_t{32} << 20);
  // Negative sizes are no sizes.
  RunLine("adaptive 1M -16M 256M 1K 2048");
  // A minus sign must give 0 here; converted to an unsigned type, -16M would become an enormous
  // size.
  EXPECT_EQ(AdaptiveHashMin, 0u);
  EXPECT_EQ(AdaptivePawnHashMin, 1024u);
  // A size without a suffix is a plain number of bytes.
  EXPECT_EQ(AdaptivePawnHashMax, 2048u);
}

// `level` with adaptive sizing prints the unclamped optimum and hands both
// table sizes, clamped into their ranges, to the hash commands (run in the
// engine so that the test process keeps its own tables).
TEST(TimeCommandEngineTest, LevelSizesHashTablesWhenAdaptive) {
  const EngineRun run = RunEngine("adaptive 100M 1M 2M 64K 128K\nlevel 40 5 0\nquit\n");
  EXPECT_EQ(run.status, 0);
  // 40 moves in 5 minutes gives a target of about 7 seconds: far above 2M.
  const size_t at = run.output.find("optimal=");
  // ASSERT rather than EXPECT, because the position is used for substr and for the searches below.
  ASSERT_NE(at, std::string::npos) << run.output;
  // 8 is the length of "optimal="; stoull stops at the first character that is not a digit. A
  // value above 2M proves that the optimum is printed before it is cut to the maximum.
  EXPECT_GT(std::stoull(run.output.substr(at + 8)), uint64_t{2} << 20) << run.output;
  if (run.output.find("hash: command not available yet") != std::string::npos) GTEST_SKIP() << "no hash command yet";
  // 2M holds 32768 buckets of 48 bytes; the pawn table gets its maximum.
  EXPECT_NE(run.output.find("hash table memory = 1536K bytes.\n", at), std::string::npos) << run.output;
  // Searching from `at` accepts only reports printed after the optimum, so an earlier size message
  // cannot satisfy the check. For the main table, 32768 * 48 = 1572864 bytes = 1536K.
  EXPECT_NE(run.output.find("pawn hash table memory =  128K bytes.\n", at), std::string::npos) << run.output;
}

// Games under the longest control and the largest increment: every search
// gets a sane allotment, never a wrapped clock's "time limit 0.00".
TEST(TimeCommandEngineTest, HugeControlsKeepSaneTimeLimits) {
  // The first control is cut to the longest time, for one move per control; the second has a short
  // clock with the largest increment.
  for (const char* level : {"level 1 6000000 0", "level 0 1 3600000"}) {
    // Depth 1 caps the search depth, so the huge allotments need not be used up.
    std::string script = std::string(level) + "\nsd 1\n";
    // An increment of 3600000 seconds is 360000000 hundredths. Six of them make 2160000000,
    // already more than a 32-bit int holds (2147483647), so ten moves are enough to wrap a clock
    // that merely adds them up.
    for (int move = 0; move < 10; move++) script += "go\n";
    const EngineRun run = RunEngine(script + "quit\n");
    EXPECT_EQ(run.status, 0) << level;
    int limits = 0;
    for (size_t at = run.output.find("time limit "); at != std::string::npos;
         at = run.output.find("time limit ", at + 1)) {
      limits++;
      // 11 is the length of "time limit "; the number runs from there to the next space.
      const std::string limit = run.output.substr(at + 11, run.output.find(' ', at + 11) - at - 11);
      // Looks at the first character only, so it rejects 0.00 and also any other limit below one
      // second, such as 0.50.
      EXPECT_NE(limit.substr(0, 1), "0") << level << ": " << run.output.substr(at, 60);
    }
    // One limit per `go`. Without this count the loop above would pass on output that holds no
    // limits at all.
    EXPECT_EQ(limits, 10) << level << "\n" << run.output;
  }
}

// Reading stops at the first character that cannot belong to the number, and text with no number
// gives 0, so a caller cannot tell "x5" from "0". Values out of range stop at the int limits
// instead of wrapping.
TEST_F(TimeCommandTest, ArgumentReadersSaturate) {
  EXPECT_EQ(ReadIntegerArgument("42abc"), 42);
  EXPECT_EQ(ReadIntegerArgument("  -17"), -17);
  EXPECT_EQ(ReadIntegerArgument(""), 0);
  EXPECT_EQ(ReadIntegerArgument("x5"), 0);
  EXPECT_EQ(ReadIntegerArgument("99999999999999999999"), 2147483647);
  // The lowest int is written as a subtraction because 2147483648 does not fit an int, so negating
  // that literal would give a wider type.
  EXPECT_EQ(ReadIntegerArgument("-99999999999999999999"), -2147483647 - 1);
  // Starts at a value no reading below yields, so the first check proves that it was written.
  int minutes = -1;
  EXPECT_EQ(ReadLevelMinutes("5", &minutes), 30000);
  EXPECT_EQ(minutes, 5);
  EXPECT_EQ(ReadLevelMinutes("0:45", &minutes), 4500);
  EXPECT_EQ(minutes, 0);
  // Seconds above 59 are carried over: 2 * 60 + 90 = 210 seconds, stored as 21000 and shown as 3
  // whole minutes.
  EXPECT_EQ(ReadLevelMinutes("2:90", &minutes), 21000);
  EXPECT_EQ(minutes, 3);
  // A negative time becomes 0, so `level` cannot start a clock below zero this way.
  EXPECT_EQ(ReadLevelMinutes("-3", &minutes), 0);
}

// `tt` charges both clocks with each answer and shows them, until a negative
// answer (whose pass still counts) or the end of input.
TEST_F(TimeCommandTest, AllotmentTestLoop) {
  struct TtCase {
    const char* input;
    int passes;
    // Expected for both clocks, since every answer is charged to each of them.
    int engine_clock;
  };
  // In the last row the first answer is already negative: one pass, nothing charged, and the 700
  // is never used.
  const TtCase cases[] = {
      {"500\n-1\n", 2, 180000 - 500},      // a negative use charges nothing
      {"1000\n2000\n", 2, 180000 - 3000},  // ends with the input
      {"-5\n700\n", 1, 180000},
  };
  for (const TtCase& c : cases) {
    ResetTimeGlobals();
    // Not among the globals that ResetTimeGlobals restores, so it is set for each row and once
    // more after the loop.
    MoveNumber = 1;
    UseConsoleText(c.input);
    StdoutCapture capture;
    RunLine("tt");
    const std::string output = capture.Finish();
    // Comes before the checks, so the replaced console input is put back whatever they find.
    RestoreConsole();
    int prompts = 0;
    for (size_t at = output.find("time used? "); at != std::string::npos; at = output.find("time used? ", at + 1))
      prompts++;
    int clocks = 0;
    for (size_t at = output.find("time remaining"); at != std::string::npos; at = output.find("time remaining", at + 1))
      clocks++;
    EXPECT_EQ(clocks, c.passes) << c.input << output;
    // Only a lower bound: when the input runs out, the question may be asked once more without an
    // answer to make a pass.
    EXPECT_GE(prompts, c.passes) << c.input;
    // Each pass counts as one move, including the one ended by a negative answer.
    EXPECT_EQ(MoveNumber, 1 + c.passes) << c.input;
    EXPECT_EQ(EngineClock, c.engine_clock) << c.input;
    EXPECT_EQ(OpponentClock, c.engine_clock) << c.input;
  }
  MoveNumber = 1;
}

// The answers are the operator's: read from standard input even while a
// file is the current input stream, whose next line stays where it was.
TEST_F(TimeCommandTest, AllotmentTestAsksStandardInputWhileAFileIsRead) {
  ResetTimeGlobals();
  MoveNumber = 1;
  // One answer that is charged and one that ends the loop, so `tt` has no need of further input.
  UseConsoleText("400\n-1\n");
  // The file's line would also pass for input, so a `tt` that read the current stream would
  // swallow it, and both the clock and the line checks below would fail.
  SwitchInputStream(StreamWithText("sd 3\n"));
  StdoutCapture capture;
  RunLine("tt");
  capture.Finish();
  EXPECT_EQ(EngineClock, 180000 - 400);
  char line[kInputBufferSize];
  // Takes the next line from the file stream to show that it is still unread; it arrives without
  // its newline.
  EXPECT_EQ(TakeInputLine(1, line), 1);
  EXPECT_STREQ(line, "sd 3");
  RestoreConsole();
  MoveNumber = 1;
}

}  // namespace
