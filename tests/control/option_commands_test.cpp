/*
 * Sends option commands to the interpreter inside the test process and checks both the text each
 * one prints and the globals it leaves behind. Those globals outlive a test, so the fixture and
 * some tests put values back by hand. Several tables are scripts: their rows run from top to
 * bottom and lean on the state left by the row before, so reordering them changes the expected
 * results. The special player runs in an engine process of its own, where a loaded personality
 * cannot reach the other tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "book/book.h"
#include "control/control_test_support.h"
#include "control/engine_process.h"
#include "control/game_state.h"
#include "control/interpreter.h"
#include "control/pgn_tags.h"
#include "control/player_list.h"
#include "eval/parameters.h"
#include "test_support.h"

namespace {

// The return value is the captured output; result, when given, receives the interpreter's verdict,
// such as kHandled or kNotACommand.
std::string Dispatch(const std::string& line, int* result = nullptr) {
  return DispatchCaptured(TestBlock(), line, result);
}

class OptionCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_display_ = DisplayOptions;
    // A known starting mask. Bit 0 is the time display, so "display no" turns 0xcff into 0xcfe and
    // "display time" brings 0xcff back.
    DisplayOptions = 0xcff;
    saved_tags_ = PgnTags;
  }
  void TearDown() override {
    DisplayOptions = saved_display_;
    PgnTags = saved_tags_;
    // A name left in these lists would change what a later "name" command prints, for example by
    // adding "playing a GM!".
    Dispatch("list GM clear");
    Dispatch("list P clear");
    KibitzLevel = 0;
    ComputerOpponent = 0;
    // Left on, tournament mode would suppress the GM line of a later test, and xboard mode would
    // make unknown words count as handled.
    TournamentMode = 0;
    XboardMode = 0;
  }
  int saved_display_ = 0;
  PgnTagTexts saved_tags_;
};

TEST_F(OptionCommands, SettingsAndTheirMessages) {
  struct Case {
    const char* line;
    std::string printed;
    // Called after the line is dispatched, so it reads the globals as the command left them. Rows
    // that just return true check the printed text alone.
    std::function<bool()> holds;
  };
  // The draw score falls as the engine outrates its opponent: 2400 against 2500 gives 20, equal
  // ratings 1, 2500 against 2300 gives -20 and 2900 against 2300 gives -50. "rating 0 0" means
  // 2500 and 2300. "whisper 3" stores 19, that is 16 + 3. A channel title loses its "*" and is cut
  // to 31 characters, and "channel 0" leaves channel 5 in place. Refused input keeps the old
  // value: "linelength 60 70" leaves the 80 of the row before.
  const Case cases[] = {
      {"alarm off", "", [] { return AlarmChar == 0; }},
      {"alarm on", "", [] { return AlarmChar == 7; }},
      {"alarm loud", "usage:  alarm on|off\n", [] { return AlarmChar == 7; }},
      {"speech", "usage:  speech on|off\n", [] { return SpeechEnabled == 0; }},
      {"speech maybe", "Audio output disabled\n", [] { return SpeechEnabled == 0; }},
      {"ansi off", "", [] { return AnsiOutput == 0; }},
      {"ansi loud", "", [] { return AnsiOutput == 0; }},
      {"ansi on", "", [] { return AnsiOutput == 1; }},
      {"batch x", "usage:  batch on|off\n", [] { return BatchMode == 0; }},
      {"output long", "output moves in long algebraic format\n", [] { return true; }},
      {"output wide", "usage:  output long|short\noutput moves in long algebraic format\n", [] { return true; }},
      {"output short", "output moves in short algebraic format\n", [] { return true; }},
      {"linelength", "line length set to 80.\n", [] { return LineLength == 80; }},
      {"linelength 60 70", "usage:  linelength <n>\n", [] { return LineLength == 80; }},
      {"linelength 60", "line length set to 60.\n", [] { return LineLength == 60; }},
      {"linelength 80", "line length set to 80.\n", [] { return true; }},
      {"noise 1000", "noise level set to 1000.\n", [] { return NoiseLevel == 1000; }},
      {"noise 200000", "noise level set to 200000.\n", [] { return true; }},
      {"trace", "Sorry, but I can't display traces unless compiled with -DTRACE\nusage:  trace <depth>\n",
       [] { return TraceLevel == 0; }},
      {"kibitz", "usage:  kibitz <level>\n", [] { return KibitzLevel == 0; }},
      {"whisper 3", "", [] { return KibitzLevel == 19; }},
      {"channel 5 a*b/c=d", "", [] { return ServerChannel == 5 && strcmp(ServerChannelTitle, "ab/c=d") == 0; }},
      {"channel 0 0123456789012345678901234567890123456789", "",
       [] { return ServerChannel == 5 && strcmp(ServerChannelTitle, "0123456789012345678901234567890") == 0; }},
      {"swindle off", "", [] { return SwindleMode == 0; }},
      {"swindle on", "", [] { return SwindleMode == 1; }},
      {"flag on", "end game on time forfeits\n", [] { return EndOnTimeForfeit == 1; }},
      {"flag maybe", "end game on time forfeits\n", [] { return EndOnTimeForfeit == 1; }},
      {"flag off", "ignore time forfeits\n", [] { return EndOnTimeForfeit == 0; }},
      {"rating 0 0", "", [] { return EngineRating == 2500 && OpponentRating == 2300 && DrawScore == -20; }},
      {"rating 2400 2500", "", [] { return DrawScore == 20; }},
      {"rating 2900 2300", "", [] { return DrawScore == -50; }},
      {"rating 2500 2500", "", [] { return DrawScore == 1; }},
      {"mode match", "normal mode.\n", [] { return BookWeightFreq == 0.2f && BookWeightEval == 0.1f; }},
      {"mode", "normal mode.\n", [] { return BookWeightLearn == 1.0f; }},
      {"mode odd", "usage:  mode normal|tournament|match\nnormal mode.\n",
       [] { return BookWeightFreq == 1.0f && BookWeightEval == 0.5f; }},
      {"mode tournament",
       "use 'settc' command if a game is restarted after Vorlan\nhas been terminated for any reason.\ntournament "
       "mode.\n",
       [] { return TournamentMode == 1; }},
      {"mode normal", "normal mode.\n", [] { return TournamentMode == 0; }},
      {"display no", "don't display time for moves played in game.\n", [] { return DisplayOptions == 0xcfe; }},
      {"display mov", "display move numbers in variations.\n", [] { return true; }},
      {"display *",
       "display variation when it changes.\ndisplay variation at end of iteration.\ndisplay basic search stats.\n"
       "display extended search stats.\ndisplay ply-1 moves as they are searched.\n"
       "display move numbers in variations.\ndisplay general messages.\n",
       [] { return true; }},
      {"display time", "display time for moves played in game.\n", [] { return DisplayOptions == 0xcff; }},
      {"display bogus", "", [] { return DisplayOptions == 0xcff; }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Dispatch(c.line), c.printed) << c.line;
    EXPECT_TRUE(c.holds()) << c.line;
  }
  // The fixture restores neither the ratings nor the draw score, so both ratings end at 2500 and
  // the draw score, term 23, at 1.
  Dispatch("rating 2500 2500");
  Dispatch("personality 23 1");
}

TEST_F(OptionCommands, XboardWordsAndDisplayBitsAboveTheMask) {
  int result = -9;
  Dispatch("beep", &result);
  EXPECT_EQ(result, kNotACommand);
  XboardMode = 1;
  Dispatch("bogus", &result);
  EXPECT_EQ(result, kHandled);
  XboardMode = 0;
  // The command also trims the mask to twelve bits: 0x7fff becomes 0xfff, and clearing the
  // general-messages bit 0x80 leaves 0xf7f.
  DisplayOptions = 0x7fff;
  Dispatch("display nogeneral");
  EXPECT_EQ(DisplayOptions, 0xf7f);
}

TEST_F(OptionCommands, PlayerListsAndTheOpponentsName) {
  // A duplicate is added with a warning, and "-rival" removes one copy, so one of the two stays.
  // Removing an unknown name prints nothing. Pal joins the P list before its book fails to open,
  // which is why the last row can remove it.
  const char* sequence[][2] = {
      {"list GM +rival +rival",
       "rival added to GM list.\nWarning: rival is already in GM list.\nrival added to GM list.\n"},
      {"list GM", "GM List:\nrival\nrival\n"},
      {"list GM -rival -nobody", "rival removed from GM list.\n"},
      {"list GM", "GM List:\nrival\n"},
      {"list SP", "usage:  list AK|B|C|GM|IM|P|SP +name1 -name2 etc\n"},
      {"list GM rival", "error, name must be preceeded by +/- flag.\n"},
      {"list P +Pal book nosuch", "Pal added to P list.\nERROR  book file ./nosuch.bin can not be opened\n"},
      {"list P -Pal", "Pal removed from P list.\n"},
  };
  for (const auto& step : sequence) EXPECT_EQ(Dispatch(step[0]), step[1]) << step[0];
  ResignThreshold = 9;
  // With White to move when the name arrives, the opponent becomes White and the engine Black; the
  // tags below depend on it.
  GameWtm = 1;
  EXPECT_EQ(Dispatch("name Rival"),
            "Vorlan 22.8 KT vs Rival\nplaying a GM!\ntellicsnoalias kibitz Hello from Vorlan v22.8 KT! (1 cpus)\n");
  EXPECT_EQ(ResignThreshold, 6);
  EXPECT_EQ(BookWidth, 3);
  EXPECT_STREQ(PgnTags.white, "Rival");
  EXPECT_STREQ(PgnTags.black, "Vorlan 22.8 KT");
  Dispatch("list GM clear");
  EXPECT_EQ(Dispatch("name Rival"),
            "Vorlan 22.8 KT vs Rival\ntellicsnoalias kibitz Hello from Vorlan v22.8 KT! (1 cpus)\n");
  // In tournament mode a listed GM is not announced, although rival is on the list again.
  Dispatch("mode tournament");
  Dispatch("list GM +rival");
  EXPECT_EQ(Dispatch("name rival"),
            "Vorlan 22.8 KT vs rival\ntellicsnoalias kibitz Hello from Vorlan v22.8 KT! (1 cpus)\n");
  ResignThreshold = 9;
  BookWidth = 5;
}

// A name matches a list entry whatever the case of either, for name and for
// removing.
TEST_F(OptionCommands, PlayerListNamesMatchWhateverTheirCase) {
  // The fixture does not cover these. They are restored by index at the end, so the order here has
  // to match the assignments there.
  const int saved[] = {BookWidth, ResignThreshold, ResignCount, AcceptDrawOffers, DrawOfferCount};
  const std::string hello = "tellicsnoalias kibitz Hello from Vorlan v22.8 KT! (1 cpus)\n";
  const struct {
    const char* entry;
    const char* name;
    bool matches;
  } cases[] = {
      {"Smith", "Smith", true}, {"smith", "SMITH", true},  {"SMITH", "smith", true},
      {"Smith", "sMiTh", true}, {"Smith", "Smyth", false}, {"Smith", "Smit", false},
  };
  GameWtm = 1;
  for (const auto& c : cases) {
    // clear acts before the names that follow it, so each case starts with a one-name list.
    Dispatch(std::string("list GM clear +") + c.entry);
    EXPECT_EQ(Dispatch(std::string("name ") + c.name),
              std::string("Vorlan 22.8 KT vs ") + c.name + "\n" + (c.matches ? "playing a GM!\n" : "") + hello)
        << c.entry << " / " << c.name;
  }
  // "-smith" takes the first entry that matches, Smith, and leaves the later SMITH, which the
  // listing shows in its own spelling.
  const char* removal[][2] = {
      {"list GM clear +Smith +Jones", "Smith added to GM list.\nJones added to GM list.\n"},
      {"list GM +SMITH", "Warning: SMITH is already in GM list.\nSMITH added to GM list.\n"},
      {"list GM -smith -JONES", "smith removed from GM list.\nJONES removed from GM list.\n"},
      {"list GM", "GM List:\nSMITH\n"},
      {"list GM -sMITH", "sMITH removed from GM list.\n"},
      {"list GM", "GM List:\n"},
  };
  for (const auto& step : removal) EXPECT_EQ(Dispatch(step[0]), step[1]) << step[0];
  BookWidth = saved[0];
  ResignThreshold = saved[1];
  ResignCount = saved[2];
  AcceptDrawOffers = saved[3];
  DrawOfferCount = saved[4];
}

TEST_F(OptionCommands, SpecialPlayerBringsItsBookAndPersonality) {
  const std::string dir = MakeTempDirectory();
  const std::string book = dir + "/rival.bin", personality = dir + "/rival.cpf";
  // An empty file is enough for a book that can be opened: "book rival" resolves to rival.bin
  // under the bookpath.
  FILE* f = fopen(book.c_str(), "w");
  fclose(f);
  f = fopen(personality.c_str(), "w");
  fputs("personality 98 17\nexit\n", f);
  fclose(f);
  EngineProcess engine({"bookpath " + dir}, {"VORLAN_LOG_PATH=" + dir}, dir);
  // The personality is given without its ".cpf", and the player is named "Rival" against the entry
  // "rival"; both still have to be found.
  engine.Send("list P +rival book rival personality " + dir +
              "/rival\nlist P\nname Rival\npersonality list\nlist P clear\nlist P\nquit\n");
  ASSERT_EQ(engine.WaitExit(30), 0);
  const std::string out = engine.Output();
  EXPECT_NE(out.find("P List:\nrival  book=" + book + "  personality=" + personality + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("playing a special player!\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Loading personality file " + personality + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" 98  king king tropism (endgame)                17\n"), std::string::npos) << out;
  // clear drops the entry with its paths.
  EXPECT_NE(out.find("P List:\nWhite(1): "), std::string::npos) << out;
}

TEST_F(OptionCommands, InfoShowsTheTimeControlOfEachKind) {
  const int saved[] = {SuddenDeathState, PrimaryControlMoves, PrimaryControlTime, SecondaryControlTime, TimeIncrement};
  struct Case {
    int state, moves, primary, secondary, increment;
    const char* lines;
  };
  // Times are in hundredths of a second: 12000 + 3000 is 150 seconds, printed as 2 minutes 30
  // seconds. State 0 counts moves in both controls, 1 gives one time for the whole game and prints
  // no move count, 2 gives the rest of the game the secondary time. The 30 secondary moves come
  // from a setting this test leaves alone.
  const Case cases[] = {
      {0, 40, 12000 + 3000, 6000, 0,
       "40 moves/2 minutes 30 seconds primary time control\n30 moves/1 minutes 0 seconds secondary time control\n"},
      {1, 1000, 30000, 0, 9000, " game/5 minutes primary time control\nincrement 90 seconds.\n"},
      {2, 40, 120000, 60000, 0, "40 moves/20 minutes primary time control\ngame/10 minutes secondary time control\n"},
  };
  for (const Case& c : cases) {
    SuddenDeathState = c.state;
    PrimaryControlMoves = c.moves;
    PrimaryControlTime = c.primary;
    SecondaryControlTime = c.secondary;
    TimeIncrement = c.increment;
    const std::string out = Dispatch("info");
    EXPECT_EQ(out.rfind("Vorlan version 22.8 KT\n", 0), 0u) << out;
    // The text on both sides belongs to the match, so an extra line between them fails too, such
    // as an increment line when the increment is 0.
    EXPECT_NE(out.find(std::string(" bytes.\n") + c.lines + "frequency (freq).............."), std::string::npos)
        << out;
  }
  SuddenDeathState = saved[0];
  PrimaryControlMoves = saved[1];
  PrimaryControlTime = saved[2];
  SecondaryControlTime = saved[3];
  TimeIncrement = saved[4];
}

}  // namespace
