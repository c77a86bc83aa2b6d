// A directory named where a command reads a file: one line naming it, nothing
// changed, and the engine goes on with its input.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "control/engine_process.h"
#include "test_support.h"

namespace {

const char kPrompt[] = "White(1): ";

bool EndsWithPrompt(const std::string& t) { return t.size() >= 3 && t.compare(t.size() - 3, 3, "): ") == 0; }

std::string WithoutPrompts(std::string text) {
  const std::string prompt = kPrompt;
  for (size_t at; (at = text.find(prompt)) != std::string::npos;) text.erase(at, prompt.size());
  return text;
}

struct DirectoryRow {
  const char* command;  // "@" stands for the directory
  const char* message;  // the one line printed, "@" again for the directory
};

std::string Fill(std::string text, const std::string& dir) {
  for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir);
  return text;
}

// The directory's name ends in ".cpf" so that `personality load` takes it as
// it stands; that command names the file in its own "Loading" line.
TEST(FileCommands, ADirectoryPrintsOneLineNamingItAndChangesNothing) {
  const DirectoryRow rows[] = {
      {"input @", "@ is a directory, not a file."},
      {"read @", "@ is a directory, not a file."},
      {"reada @", "@ is a directory, not a file."},
      {"load @ title", "@ is a directory, not a file."},
      {"personality load @", "Loading personality file @"},
      {"annotate @ w 1-10 1.0 1", "@ is a directory, not a file."},
      {"annotateh @ w 1-10 1.0 1", "@ is a directory, not a file."},
      {"annotatet @ w 1-10 1.0 1", "@ is a directory, not a file."},
      {"book create @ 10", "@ is a directory, not a file."},
      {"books create @ 10", "@ is a directory, not a file."},
      {"test @", "@ is a directory, not a file."},
      {"evtest @", "@ is a directory, not a file."},
  };
  for (const DirectoryRow& row : rows) {
    const std::string work = MakeTempDirectory();
    const std::string logs = MakeTempDirectory();
    const std::string target = work + "/games.cpf";
    ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
    const std::string command = Fill(row.command, target);
    SCOPED_TRACE(command);
    EngineProcess engine({}, {"VORLAN_LOG_PATH=" + logs}, work);
    ASSERT_TRUE(engine.WaitFor(EndsWithPrompt, 30));
    engine.Mark();
    const size_t from = engine.MarkPosition();
    engine.Send(command + "\nperft 1\nquit\n");
    ASSERT_EQ(engine.WaitExit(60), 0) << engine.Output();
    const std::string out = WithoutPrompts(engine.Output().substr(from));
    EXPECT_EQ(out.rfind(Fill(row.message, target) + "\ntotal moves=20 ", 0), 0u) << out;
    EXPECT_EQ(CountOccurrences(engine.Output(), target), 1) << engine.Output();
    // No output file, book or sort run was begun.
    EXPECT_EQ(DirectoryEntries(work), std::set<std::string>{"games.cpf"});
  }
}

// Refused inside an `input` file, the file being read goes on.
TEST(FileCommands, InputOfADirectoryKeepsReadingTheCurrentFile) {
  const std::string work = MakeTempDirectory();
  const std::string target = work + "/games";
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  FILE* f = fopen((work + "/commands").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fprintf(f, "input %s\nperft 2\n", target.c_str());
  fclose(f);
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + work}, work);
  engine.Send("input commands\nperft 1\nquit\n");
  ASSERT_EQ(engine.WaitExit(60), 0) << engine.Output();
  const std::string out = engine.Output();
  const size_t refused = out.find(target + " is a directory, not a file.\n");
  const size_t from_file = out.find("total moves=400 ");
  const size_t from_console = out.find("total moves=20 ");
  ASSERT_NE(refused, std::string::npos) << out;
  ASSERT_NE(from_file, std::string::npos) << out;
  ASSERT_NE(from_console, std::string::npos) << out;
  EXPECT_LT(refused, from_file);
  EXPECT_LT(from_file, from_console);
}

// A directory named like the start-up file is no start-up file.
TEST(FileCommands, AStartupFileThatIsADirectoryIsPassedOver) {
  const std::string work = MakeTempDirectory();
  ASSERT_EQ(mkdir((work + "/.vorlanrc").c_str(), 0700), 0);
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + work}, work);
  engine.Send("perft 1\nquit\n");
  ASSERT_EQ(engine.WaitExit(60), 0) << engine.Output();
  EXPECT_NE(engine.Output().find("total moves=20 "), std::string::npos) << engine.Output();
  EXPECT_EQ(engine.Output().find("unreadable"), std::string::npos) << engine.Output();
}

}  // namespace
