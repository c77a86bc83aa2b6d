// Commands given numbers beyond the int range. Each number is held at the
// int range, so the command's own refusal or clamp sees it; none wraps back
// into range (4294967297 would wrap to 1). Run in the sanitizer build, the
// same runs show that nothing overflows afterwards either.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "control/control_test_support.h"
#include "control/engine_process.h"
#include "control/game_state.h"
#include "eval/parameters.h"
#include "search/search_globals.h"
#include "test_support.h"

namespace {

constexpr const char* kPrompt = "White(1): ";

// What one command line prints: the text after the first prompt, up to the
// prompt that follows it (the run's last prompt, before quit).
std::string PrintedBy(const std::string& line) {
  const EngineRun run = RunEngine(line + "\nquit\n");
  if (run.status != 0) return "exit status " + std::to_string(run.status) + ":\n" + run.output;
  const size_t first = run.output.find(kPrompt);
  const size_t last = run.output.rfind("White(");
  if (first == std::string::npos || last <= first) return "no prompt:\n" + run.output;
  const size_t from = first + strlen(kPrompt);
  return run.output.substr(from, last - from);
}

struct PrintedCase {
  std::string line;
  std::string printed;
};

TEST(ArgumentRange, CommandsSeeNumbersHeldAtTheIntRange) {
  const std::string threads = std::to_string(kMaxSearchThreads);
  const PersonalityParameter& pawn = PersonalityParameterTable[11];
  const PrintedCase cases[] = {
      {"ping 2147483648", "pong 2147483647\n"},
      {"ping -2147483649", "pong -2147483648\n"},
      // A threshold beyond every score is held at the first one past the mate score.
      {"resign 2147483648", "resign after 5 consecutive moves with score < -328.\n"},
      {"resign -2147483649", "resign after 5 consecutive moves with score < 328.\n"},
      {"resign 9 4294967297", "resign after 2147483647 consecutive moves with score < -9.\n"},
      {"mt 4294967304", "ERROR - Vorlan was compiled with CPUS=" + threads +
                            ".  mt can not exceed this value.\nmax threads set to " + threads + "\n"},
      {"mt -4294967304", "ERROR - the number of threads can not be negative.\n"},
      {"personality 1 4294967296",
       "ERROR.  evaluation term 1 (check extension) takes values from 0 to 1, not 2147483647\n"},
      {"personality 2 -4294967299",
       "ERROR.  evaluation term 2 (null-move reduction) takes values from 0 to 5, not -2147483648\n"},
      {"personality 11 4294967396",
       std::string(pawn.description) + " old:100  new:" + std::to_string(pawn.range.high) + "\n"},
      {"personality 4294967297 3", "ERROR.  evaluation term 2147483647 is not defined\n"},
      {"linelength 2147483648", "line length set to 2147483647.\n"},
      {"linelength -2147483649", "line length set to -2147483648.\n"},
      {"noise 2147483648", "noise level set to 2147483647.\n"},
      {"trace 2147483648", "Sorry, but I can't display traces unless compiled with -DTRACE\ntrace=2147483647\n"},
      {"protover 4294967298", "ERROR, bogus xboard protocol version received.\n"},
      {"wild 4294967303", "sorry, only wild7 implemented at present\n"},
      {"perft 4294967297", "usage:  perft <maxply>\n"},
      {"sd 4294967297", "search depth set to 2147483647.\n"},
      {"sn 4294967297", "search nodes set to 2147483647.\n"},
      {"mn 4294967297", "move number set to 9999\n"},
      {"usage 2147483648", "time usage up front set to 50 percent increase/(-)decrease.\n"},
      {"level 4294967336 4294967296 4294967296",
       "1000 moves/60000 minutes primary time control\n1000 moves/60000 minutes secondary time control\n"
       "increment 3600000 seconds.\n"},
      {"hash 4294967297", "ERROR.  Size 4294967297 is out of range.\n"},
      {"hash -4294967297", "ERROR.  Minimum hash table size is 48K bytes.\n"},
      {"learn 4294967297", "book learning enabled\nresult learning enabled\n"},
      // Silent settings: the run must only end cleanly.
      {"whisper 2147483647", ""},
      {"kibitz -2147483649", ""},
      {"channel 4294967296 title", ""},
      {"rating 2147483648 -2147483649", ""},
      {"timeleft 2147483648 -2147483649", ""},
      {"log -2147483649", ""},
  };
  for (const PrintedCase& c : cases) EXPECT_EQ(PrintedBy(c.line), c.printed) << c.line;
}

// The stored values, where nothing is printed.
TEST(ArgumentRange, SilentSettingsHoldTheNumberAtTheIntRange) {
  const int32_t saved_wtm_bonus[] = {WtmBonus[0], WtmBonus[1]};
  const int32_t saved_draw_score = DrawScore;
  const int saved[] = {EngineRating, OpponentRating, ComputerOpponent, KibitzLevel};
  ComputerOpponent = 0;

  // A pair row: each value is clamped at the row's range, not wrapped to 100 and -100.
  DispatchCaptured(TestBlock(), "personality 22 4294967396 -4294967396");
  const ParameterRange& range = PersonalityParameterTable[22].range;
  EXPECT_EQ(WtmBonus[0], range.high);
  EXPECT_EQ(WtmBonus[1], range.low);

  // The ratings lie far apart, not 1 point below (as a wrapped difference would say).
  DispatchCaptured(TestBlock(), "rating 2147483648 -2147483649");
  EXPECT_EQ(EngineRating, 2147483647);
  EXPECT_EQ(OpponentRating, -2147483647 - 1);
  EXPECT_EQ(RatingDifference(), 2147483647);
  EXPECT_EQ(DrawScore, -50);
  DispatchCaptured(TestBlock(), "rating -2147483649 2147483648");
  EXPECT_EQ(RatingDifference(), -2147483647 - 1);
  EXPECT_EQ(DrawScore, 20);

  // A whisper adds 16 to the level; the sum stays at the largest level.
  DispatchCaptured(TestBlock(), "whisper 2147483640");
  EXPECT_EQ(KibitzLevel, 2147483647);

  // Through the command, so that whatever the table feeds is rebuilt.
  DispatchCaptured(TestBlock(),
                   "personality 22 " + std::to_string(saved_wtm_bonus[0]) + " " + std::to_string(saved_wtm_bonus[1]));
  DispatchCaptured(TestBlock(), "personality 23 " + std::to_string(saved_draw_score));
  EngineRating = saved[0];
  OpponentRating = saved[1];
  ComputerOpponent = saved[2];
  KibitzLevel = saved[3];
}

// A resign threshold beyond every score, held, meets a real search: the
// engine plays on and does not resign.
TEST(ArgumentRange, HeldResignThresholdInPlay) {
  const EngineRun run = RunEngine("resign 2147483648 1\nsd 2\ngo\nquit\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("time used:"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("resigns"), std::string::npos) << run.output;
}

// A first log number beyond the int range is held at the largest one, which
// has no next number: the games are numbered as when no number was given,
// never wrapped to a negative number.
TEST(ArgumentRange, LogNumberAtTheEndOfTheRange) {
  const std::string dir = MakeTempDirectory();
  EngineProcess engine({"log 4294967296"}, {"VORLAN_LOG_PATH=" + dir}, dir);
  engine.Send("xboard\nforce\ne2e4\nnew\nforce\nquit\n");
  ASSERT_EQ(engine.WaitExit(120), 0) << engine.Output();
  const std::set<std::string> expected = {"game.001", "game.002", "log.001", "log.002"};
  EXPECT_EQ(DirectoryEntries(dir), expected);
  // The first game's record survives the second game.
  EXPECT_EQ(ReadTextFile(dir + "/game.001"), "       e4\n");
}

}  // namespace
