// The files the commands write and the game's own record: a command never
// writes over the open game-history or log file, a file name is taken whole
// or not at all, and a record that cannot be written is reported once while
// the game goes on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

#include "control/clock_state.h"
#include "control/control_test_support.h"
#include "control/engine_process.h"
#include "control/file_state.h"
#include "control/loop_state.h"
#include "control/opponent_state.h"
#include "control/record_write_report.h"
#include "test_support.h"

namespace {

const char kFourMoves[] = "    white       black\n  1  e4          e5        \n  2  Nf3         Nc6       \n";
const char kTwoMoves[] = "    white       black\n  1  e4          e5        \n";

// Every command that writes a named file, aimed at the game's own history
// or log file under its own name or another: one message, and the game, its
// record and its log are as they were.
TEST(WrittenFiles, CommandsNeverWriteOverTheGamesOpenRecord) {
  const struct {
    const char* command;
    const char* link;  // a symbolic link made first: "name>target"
    const char* printed;
  } cases[] = {
      {"savegame game.001", "", "ERROR.  game.001 is this game's history file, nothing written\n"},
      {"savepos game.001", "", "ERROR.  game.001 is this game's history file, nothing written\n"},
      {"log +3 game.001", "", "ERROR.  game.001 is this game's history file, nothing written\n"},
      {"log +5 log.001", "", "ERROR.  log.001 is this game's log file, nothing written\n"},
      {"savegame ./log.001", "", "ERROR.  ./log.001 is this game's log file, nothing written\n"},
      {"savepos other.fen", "other.fen>game.001", "ERROR.  other.fen is this game's history file, nothing written\n"},
      {"personality save mine.cpf", "mine.cpf>log.001", "ERROR.  mine.cpf is this game's log file, nothing written\n"},
      {"annotate a.pgn w 1 1 1", "a.pgn.can>game.001",
       "ERROR.  a.pgn.can is this game's history file, nothing written\n"},
  };
  for (const auto& c : cases) {
    const std::string dir = MakeTempDirectory();
    const std::string link = c.link;
    if (!link.empty()) {
      const size_t cut = link.find('>');
      ASSERT_EQ(symlink(link.substr(cut + 1).c_str(), (dir + "/" + link.substr(0, cut)).c_str()), 0);
    }
    WriteTextFile(dir + "/a.pgn", "[White \"x\"]\n\n1. e4 e5 *\n");
    EngineProcess engine({}, {"VORLAN_LOG_PATH=."}, dir);
    engine.Send("xboard\nforce\ne4\ne5\nNf3\nNc6\n" + std::string(c.command) + "\nhistory\nremove\nhistory\nquit\n");
    ASSERT_EQ(engine.WaitExit(60), 0) << c.command << "\n" << engine.Output();
    const std::string out = engine.Output();
    EXPECT_EQ(CountOccurrences(out, "ERROR"), 1) << c.command << "\n" << out;
    EXPECT_EQ(CountOccurrences(out, c.printed), 1) << c.command << "\n" << out;
    // The moves are listed, and taking two half-moves back leaves the first move.
    const size_t listed = out.find(kFourMoves);
    ASSERT_NE(listed, std::string::npos) << c.command << "\n" << out;
    const std::string after = out.substr(listed + strlen(kFourMoves));
    EXPECT_NE(after.find(kTwoMoves), std::string::npos) << c.command << "\n" << out;
    EXPECT_EQ(after.find("  2  Nf3"), std::string::npos) << c.command << "\n" << out;
    EXPECT_EQ(ReadTextFile(dir + "/game.001").substr(0, 40), "       e4\n       e5\n      Nf3\n      Nc6\n")
        << c.command;
    const std::string log = ReadTextFile(dir + "/log.001");
    EXPECT_EQ(log.find('\0'), std::string::npos) << c.command;
    EXPECT_NE(log.find("\nWhite(1): e4\n"), std::string::npos) << c.command << "\n" << log;
    EXPECT_NE(log.find("\nWhite(2): Nf3\nBlack(2): Nc6\n"), std::string::npos) << c.command << "\n" << log;
  }
}

// A name cut at the word limit, or followed by more words, would write a file
// of another name: refused with one message, and no file is written.
TEST(WrittenFiles, FileNamesAreTakenWholeOrNotAtAll) {
  const std::string dir = MakeTempDirectory();
  const std::string base = dir + "/";
  // The longest word the command words hold, and one character more.
  const std::string longest = base + std::string(127 - base.size() - 4, 'n') + ".pgn";
  const std::string too_long = base + std::string(200, 'n');
  const std::string cut = "ERROR.  file name longer than 127 characters, nothing written\n";
  const std::string spaced = base + "name with space.pgn";
  const std::string split = "ERROR.  \"" + spaced + "\" is not one file name, nothing written\n";
  const struct {
    std::string line;
    std::string printed;
  } cases[] = {
      {"savegame " + too_long, cut},
      {"savegame " + longest + "x", cut},
      {"savepos " + too_long, cut},
      {"log +3 " + too_long, cut},
      {"personality save " + too_long, cut},
      {"savegame " + spaced, split},
      {"savepos " + spaced + " \t", split},
      {"log +3 " + spaced, split},
      {"savegame " + base + "a=b.pgn", "ERROR.  \"" + base + "a=b.pgn\" is not one file name, nothing written\n"},
      {"savepos " + base + "a;b.fen", "ERROR.  \"" + base + "a;b.fen\" is not one file name, nothing written\n"},
      // Not the save form of the command at all (it takes exactly one name).
      {"personality save " + spaced, "ERROR.  evaluation term 0 is not defined\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DispatchCaptured(TestBlock(), c.line), c.printed) << c.line;
    EXPECT_TRUE(DirectoryEntries(dir).empty()) << c.line << ": " << *DirectoryEntries(dir).begin();
  }
  // A name of the longest length is written under its whole name.
  EXPECT_EQ(longest.size(), 127u);
  EXPECT_EQ(DispatchCaptured(TestBlock(), "savegame " + longest + " "), "PGN save complete.\n");
  EXPECT_EQ(DirectoryEntries(dir), std::set<std::string>{longest.substr(base.size())});
}

// One report per file while its writes fail; a write that succeeds again
// rearms it, and so do new numbered files.
TEST(WrittenFiles, AFailingRecordFileIsReportedOnceUntilAWriteSucceeds) {
  const std::string saved_log = LogFileName, saved_game = GameFileName;
  snprintf(LogFileName, sizeof(LogFileName), "./log.004");
  snprintf(GameFileName, sizeof(GameFileName), "./game.004");
  const std::string log_report = "ERROR.  unable to write ./log.004\n";
  const std::string game_report = "ERROR.  unable to write ./game.004\n";
  const struct {
    GameRecordFile file;
    bool written;
    bool rearm;  // new numbered files before the write
    std::string printed;
  } steps[] = {
      {GameRecordFile::kLog, false, false, log_report},
      {GameRecordFile::kLog, false, false, ""},
      {GameRecordFile::kHistory, false, false, game_report},
      {GameRecordFile::kLog, false, false, ""},
      {GameRecordFile::kLog, true, false, ""},
      {GameRecordFile::kLog, false, false, log_report},
      {GameRecordFile::kHistory, false, false, ""},
      {GameRecordFile::kHistory, false, true, game_report},
  };
  for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); i++) {
    StdoutCapture capture;
    if (steps[i].rearm) RearmGameRecordReports();
    NoteGameRecordWrite(steps[i].file, steps[i].written);
    EXPECT_EQ(capture.Finish(), steps[i].printed) << "step " << i;
  }
  RearmGameRecordReports();
  snprintf(LogFileName, sizeof(LogFileName), "%s", saved_log.c_str());
  snprintf(GameFileName, sizeof(GameFileName), "%s", saved_game.c_str());
}

// Game-history and log files on a device that is always full: each failure
// is reported once, naming the file, and the game that could not be kept is
// not saved as if it were empty. The game goes on.
TEST(WrittenFiles, AFullDeviceIsReportedOnceAndNoEmptyGameIsSaved) {
  const std::string dir = MakeTempDirectory();
  ASSERT_EQ(symlink("/dev/full", (dir + "/log.001").c_str()), 0);
  ASSERT_EQ(symlink("/dev/full", (dir + "/game.001").c_str()), 0);
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, dir);
  engine.Send("xboard\nforce\ne4\ne5\nNf3\nsavegame saved.pgn\nsavegame\nNc6\nping 7\nquit\n");
  ASSERT_EQ(engine.WaitExit(60), 0) << engine.Output();
  const std::string out = engine.Output();
  EXPECT_EQ(CountOccurrences(out, "ERROR.  unable to write " + dir + "/log.001\n"), 1) << out;
  EXPECT_EQ(CountOccurrences(out, "ERROR.  unable to write " + dir + "/game.001\n"), 1) << out;
  EXPECT_EQ(
      CountOccurrences(out, "ERROR.  moves of this game could not be kept in " + dir + "/game.001, game not saved\n"),
      2)
      << out;
  EXPECT_EQ(out.find("PGN save complete."), std::string::npos) << out;
  EXPECT_EQ(out.find("[Event"), std::string::npos) << out;
  EXPECT_EQ(ReadTextFile(dir + "/saved.pgn"), "");
  EXPECT_NE(out.find("pong 7\n"), std::string::npos) << out;
}

// Under a file-size limit the log soon outgrows it: the write fails and is
// reported once instead of the signal ending the engine, the game goes on and
// is saved, a personality file too large for the limit is reported, and quit
// ends the program normally.
TEST(WrittenFiles, AGameGoesOnUnderAFileSizeLimit) {
  constexpr rlim_t kLimit = 2048;  // ulimit -f 2
  const std::string dir = MakeTempDirectory();
  EngineProcess engine({}, {"VORLAN_LOG_PATH=."}, dir, false, -1, kLimit);
  std::string script = "ponder off\nsd 3\n";
  for (int i = 0; i < 8; i++) script += "go\n";
  engine.Send(script + "savegame saved.pgn\npersonality save mine\nquit\n");
  ASSERT_EQ(engine.WaitExit(120), 0) << engine.Output();
  const std::string out = engine.Output();
  EXPECT_EQ(CountOccurrences(out, "ERROR.  unable to write ./log.001\n"), 1) << out;
  EXPECT_EQ(CountOccurrences(out, "PGN save complete.\n"), 1) << out;
  EXPECT_NE(ReadTextFile(dir + "/saved.pgn").find("\n1. "), std::string::npos) << ReadTextFile(dir + "/saved.pgn");
  EXPECT_NE(ReadTextFile(dir + "/saved.pgn").find(" 4. "), std::string::npos) << ReadTextFile(dir + "/saved.pgn");
  EXPECT_EQ(CountOccurrences(out, "ERROR.  unable to write mine.cpf\n"), 1) << out;
  EXPECT_EQ(ReadTextFile(dir + "/log.001").size(), kLimit);
}

// Typed lines alone fill the log past a file-size limit: the echo that
// fails is reported once, at once (before the next command is answered),
// and the log holds the echoes as written up to the limit.
TEST(WrittenFiles, AnEchoThatOverrunsTheLogIsReportedOnceAtOnce) {
  constexpr rlim_t kLimit = 1024;  // ulimit -f 1
  const std::string dir = MakeTempDirectory();
  EngineProcess engine({}, {"VORLAN_LOG_PATH=."}, dir, false, -1, kLimit);
  std::string lines, echoes;
  for (int i = 1; i <= 40; i++) {
    const std::string line = "pgn Event abcdefghijklmnopqrstuvwxyz" + std::to_string(i) + "\n";
    lines += line;
    echoes += "White(1): " + line;
  }
  engine.Send(lines + "ping 1\n");
  ASSERT_TRUE(engine.WaitForText("pong 1\n", 60)) << engine.Output();
  const std::string report = "ERROR.  unable to write ./log.001\n";
  EXPECT_EQ(CountOccurrences(engine.Output(), report), 1) << engine.Output();
  engine.Send("quit\n");
  ASSERT_EQ(engine.WaitExit(60), 0) << engine.Output();
  EXPECT_EQ(CountOccurrences(engine.Output(), report), 1) << engine.Output();
  const std::string log = ReadTextFile(dir + "/log.001");
  ASSERT_EQ(log.size(), kLimit);
  const size_t first = log.find("White(1): pgn");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.substr(first), echoes.substr(0, kLimit - first));
}

// The engine's other writes straight into the log (ratings, clocks, board
// diagrams) reach the file as soon as they are made, and a failed one is
// reported once, naming the log.
TEST(WrittenFiles, DirectLogWritesReachTheFileOrAreReportedOnce) {
  EnsureBoardTables();
  const std::string saved_name = LogFileName;
  const int saved_engine = EngineRating, saved_opponent = OpponentRating;
  const int saved_clock = EngineClock, saved_other = OpponentClock, saved_color = EngineColor;
  snprintf(LogFileName, sizeof(LogFileName), "./log.009");
  const std::string report = "ERROR.  unable to write ./log.009\n";
  const std::string rule = "       +---+---+---+---+---+---+---+---+\n";
  EngineColor = 1;
  const struct {
    const char* command;
    std::string begins, ends;  // what the log holds afterwards
  } cases[] = {
      {"rating 2500 2400", "Vorlan's rating: 2500.\nopponent's rating: 2400.\n", ""},
      {"timeleft 100 200", "time remaining:   1:40 (Vorlan).\ntime remaining:   3:20 (opponent).\n", ""},
      {"setboard 4k3/8/8/8/8/8/8/4K3 w", "\n" + rule + "    8  |", "         a   b   c   d   e   f   g   h\n\n"},
  };
  for (const auto& c : cases) {
    for (const bool full : {false, true}) {
      RearmGameRecordReports();
      FILE* log = full ? fopen("/dev/full", "w") : tmpfile();
      ASSERT_NE(log, nullptr);
      LogFile = log;
      const std::string out = DispatchCaptured(TestBlock(), c.command);
      LogFile = nullptr;
      EXPECT_EQ(CountOccurrences(out, report), full ? 1 : 0) << c.command << "\n" << out;
      if (!full) {
        // Read through another descriptor: nothing may still wait in the stream.
        const std::string logged = ReadTextFile("/proc/self/fd/" + std::to_string(fileno(log)));
        EXPECT_EQ(logged.substr(0, c.begins.size()), c.begins) << c.command << "\n" << logged;
        EXPECT_TRUE(logged.size() >= c.ends.size() && logged.substr(logged.size() - c.ends.size()) == c.ends)
            << c.command << "\n"
            << logged;
      }
      fclose(log);
    }
  }
  RearmGameRecordReports();
  snprintf(LogFileName, sizeof(LogFileName), "%s", saved_name.c_str());
  DispatchCaptured(TestBlock(), "rating " + std::to_string(saved_engine) + " " + std::to_string(saved_opponent));
  EngineClock = saved_clock;
  OpponentClock = saved_other;
  EngineColor = saved_color;
}

}  // namespace
