/*
 * Runs the help command in a real engine process and compares what it prints with the help file
 * that ships with the program. The tests copy that file into a scratch directory, which is also
 * the engine's working directory, because the program opens it by its bare name. One test feeds
 * commands through a pipe, where the text must come out whole; the other uses a terminal, where it
 * must stop after each page and wait for a line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "control/engine_process.h"
#include "test_support.h"

namespace {

TEST(HelpCommand, FirstSectionTopicsAndAMissingFile) {
  const std::string dir = MakeTempDirectory();
  {
    // This run must come before the file is copied, as it relies on the directory having no help
    // file. The block ends the process before the next one starts.
    EngineProcess bare({}, {"VORLAN_LOG_PATH=" + dir}, dir);
    bare.Send("help\nquit\n");
    ASSERT_EQ(bare.WaitExit(30), 0);
    EXPECT_NE(bare.Output().find("ERROR.  Unable to open \"vorlan.hlp\" -- help unavailable\n"), std::string::npos);
  }
  const std::string shipped = ReadTextFile(std::string(VORLAN_TEST_DATA) + "/../../vorlan.hlp");
  ASSERT_FALSE(shipped.empty());
  FILE* f = fopen((dir + "/vorlan.hlp").c_str(), "w");
  fputs(shipped.c_str(), f);
  fclose(f);
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, dir);
  engine.Send("help\nhelp nosuch\nhelp end\nquit\n");
  ASSERT_EQ(engine.WaitExit(30), 0);
  const std::string out = engine.Output();
  // A section runs up to its "<end>" line, so this is the text that a plain "help" should print.
  const std::string first = shipped.substr(0, shipped.find("<end>\n"));
  // Not at a terminal: the whole section, without paging.
  EXPECT_NE(out.find(first), std::string::npos) << out;
  EXPECT_EQ(out.find("<return> for more"), std::string::npos);
  EXPECT_NE(out.find("Sorry, no help available for \"nosuch\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Protocol and program:\n"), std::string::npos) << out;
  // A line for every command of the program.
  for (const char* word : {"savegame", "personality", "display", "list", "help", "xboard", "smpmt"})
    EXPECT_NE(first.find("\n  " + std::string(word)), std::string::npos) << word;
}

// At a terminal, with the engine idle, the pages wait for a line each.
TEST(HelpCommand, PagesAtATerminal) {
  const std::string dir = MakeTempDirectory();
  const std::string shipped = ReadTextFile(std::string(VORLAN_TEST_DATA) + "/../../vorlan.hlp");
  FILE* f = fopen((dir + "/vorlan.hlp").c_str(), "w");
  fputs(shipped.c_str(), f);
  fclose(f);
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, dir, true);
  engine.Send("help\n");
  ASSERT_TRUE(engine.WaitForText("<return> for more...", 30)) << engine.Output();
  const std::string first_page = engine.Output();
  // 23 lines of the file before the first prompt.
  size_t start = first_page.find("Vorlan commands");
  ASSERT_NE(start, std::string::npos) << first_page;
  const std::string page = first_page.substr(start, first_page.find("<return>") - start);
  EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 23) << page;
  EXPECT_EQ(page, shipped.substr(0, page.size()));
  // Marks the output read so far, so that the next wait is for a second prompt and is not met by
  // the first.
  engine.Mark();
  engine.Send("\n");
  ASSERT_TRUE(engine.WaitForText("<return> for more...", 30)) << engine.Output();
  // The empty lines answer the remaining prompts, so that "quit" is read as a command once the
  // paging is over. The xboard entry, found further on in the file, shows that the later pages
  // were printed.
  engine.Send("\n\n\n\nquit\n");
  EXPECT_EQ(engine.WaitExit(30), 0) << engine.Output();
  EXPECT_NE(engine.Output().find("  xboard         xboard protocol mode (also winboard)\n"), std::string::npos);
}

}  // namespace
