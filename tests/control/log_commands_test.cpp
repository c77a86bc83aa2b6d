/*
 * Tests the path commands inside the test process and the log command in a separate engine
 * process. The path half dispatches a line, then compares the printed text and the stored
 * directory. The log half sends commands to the engine, waits for text that proves they were
 * carried out, and only then looks for numbered log and game files in a temporary directory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "control/control_test_support.h"
#include "control/engine_process.h"
#include "control/game_state.h"
#include "control/interpreter.h"
#include "test_support.h"

namespace {

std::string Dispatch(const std::string& line) { return DispatchCaptured(TestBlock(), line); }

// Any existing path counts, a directory included.
bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Parentheses keep separators in a tablebase list, so "/a/b:/c;d" survives whole, while the bare
// "./TB/six=men" is cut at the equals sign.
TEST(PathCommands, StoreTheirDirectoryOrRefuse) {
  // The directories are process-wide, so they are saved here and written back at the end for later
  // tests.
  const std::string saved_log = LogDirectory, saved_book = BookDirectory, saved_tb = TablebaseDirectoryList;
  const std::string long_path(140, 'p');
  struct Case {
    std::string line;
    const char* directory;  // which text changes
    std::string value;      // its value afterwards
    std::string printed;
  };
  // A case that expects printed text is preset through the tb or log directory only, so a refused
  // bookpath case would need that step extended.
  const Case cases[] = {
      {"tbpath (/a/b:/c;d)", "tb", "/a/b:/c;d", ""},
      {"tbp ./TB/six=men", "tb", "./TB/six", ""},
      {"logpath /var/log/games", "log", "/var/log/games", ""},
      {"bookpath books/main", "book", "books/main", ""},
      {"tbpath (never/closed", "tb", "books/main", "ERROR multiple paths must be enclosed in ( and )\n"},
      {"tbpath )x(", "tb", "books/main", "ERROR multiple paths must be enclosed in ( and )\n"},
      {"logpath " + long_path, "log", "/var/log/games", "ERROR path is longer than 127 characters, ignored\n"},
      {"tbpath", "tb", "books/main", "usage:  logpath|bookpath|tbpath <path>\n"},
  };
  for (const Case& c : cases) {
    // The refused cases expect the previous value: set a known one first.
    if (!c.printed.empty())
      snprintf(strcmp(c.directory, "tb") == 0 ? TablebaseDirectoryList : LogDirectory, kDirectorySize, "%s",
               c.value.c_str());
    EXPECT_EQ(Dispatch(c.line), c.printed) << c.line;
    const char* text = strcmp(c.directory, "tb") == 0    ? TablebaseDirectoryList
                       : strcmp(c.directory, "log") == 0 ? LogDirectory
                                                         : BookDirectory;
    EXPECT_EQ(std::string(text), c.value) << c.line;
  }
  snprintf(LogDirectory, kDirectorySize, "%s", saved_log.c_str());
  snprintf(BookDirectory, kDirectorySize, "%s", saved_book.c_str());
  snprintf(TablebaseDirectoryList, kDirectorySize, "%s", saved_tb.c_str());
}

// The command-line "log 7" fixes the file number. The later "log 5" must not open log.005, "log
// on" moves on to 008, and "log off" removes both files of that number.
TEST(LogCommand, EndOfTheLogNumbersOnAndOffThroughTheProgram) {
  const std::string dir = MakeTempDirectory();
  EngineProcess engine({"log 7"}, {"VORLAN_LOG_PATH=" + dir}, dir);
  engine.Send("logpath /elsewhere\nlog 5\nxboard\nforce\ne4\ne5\nlog +3\n");
  ASSERT_TRUE(engine.WaitForText("ERROR -- this must be used on command line only\n", 20)) << engine.Output();
  ASSERT_TRUE(engine.WaitForText("e5\n", 20));
  // The log's last lines: the input lines as the log holds them, the command itself last.
  ASSERT_TRUE(engine.WaitForText("Black(1): e5\nWhite(2): log +3\n", 20)) << engine.Output();
  EXPECT_TRUE(FileExists(dir + "/log.007")) << engine.Output();
  EXPECT_FALSE(FileExists(dir + "/log.005"));
  // The history search below starts from this mark, so earlier output can't satisfy it.
  engine.Mark();
  // savegame comes last, so its message shows that the two commands before it have finished.
  engine.Send("log on\nhistory\nsavegame " + dir + "/g.pgn\n");
  ASSERT_TRUE(engine.WaitForText("PGN save complete.", 20)) << engine.Output();
  EXPECT_TRUE(FileExists(dir + "/game.008"));
  // The game's records came along into the new history file.
  EXPECT_NE(engine.Output().find("    white       black\n  1  e4          e5        \n", engine.MarkPosition()),
            std::string::npos)
      << engine.Output();
  EXPECT_NE(ReadTextFile(dir + "/g.pgn").find("\n1. e4 e5 *\n"), std::string::npos) << ReadTextFile(dir + "/g.pgn");
  engine.Mark();
  engine.Send("log off\nhistory\n");
  ASSERT_TRUE(engine.WaitForText("  1  e4 ", 20)) << engine.Output();
  // The history reply arrived after "log off" was processed, so a missing file here is not just a
  // matter of timing.
  EXPECT_FALSE(FileExists(dir + "/log.008"));
  EXPECT_FALSE(FileExists(dir + "/game.008"));
  engine.Send("quit\n");
  EXPECT_EQ(engine.WaitExit(20), 0);
}

}  // namespace
