#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "board/notation.h"
#include "control/engine_process.h"
#include "control/interpreter.h"
#include "control/setup.h"
#include "test_support.h"

namespace {

const std::string kProjectDirectory = std::string(VORLAN_TEST_DATA) + "/../..";

// The words of the command table, each once, in table order.
std::vector<const CommandEntry*> CommandWordEntries() {
  std::vector<const CommandEntry*> entries;
  for (int i = 0; i < CommandTableEntries; i++) {
    const CommandEntry& e = CommandTable[i];
    if (!e.word) continue;
    const bool seen = std::any_of(entries.begin(), entries.end(),
                                  [&](const CommandEntry* o) { return std::string(o->word) == e.word; });
    if (!seen) entries.push_back(&e);
  }
  return entries;
}

struct HelpSection {
  std::string header;               // the whole header line
  std::vector<std::string> topics;  // its words, between '<' and '>'
  std::string body;                 // the lines up to "<end>"
};

// The sections after the command list, read as the help command reads them.
std::vector<HelpSection> ReadHelpSections(const std::string& text) {
  std::vector<HelpSection> sections;
  std::istringstream in(text);
  std::string line;
  HelpSection* open = nullptr;
  while (std::getline(in, line)) {
    if (line == "<end>") {
      open = nullptr;
    } else if (line[0] == '<' && line.compare(0, 5, "<end>") != 0) {
      sections.push_back({line, {}, ""});
      open = &sections.back();
      std::istringstream words(line.substr(1, line.find('>') - 1));
      for (std::string w; words >> w;) open->topics.push_back(w);
    } else if (open) {
      open->body += line + "\n";
    }
  }
  return sections;
}

bool Lists(const HelpSection& s, const std::string& word) {
  return std::find(s.topics.begin(), s.topics.end(), word) != s.topics.end();
}

// word stands in text with no letter or digit next to it.
bool NamesWord(const std::string& text, const std::string& word) {
  auto plain = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool open_before = at == 0 || !plain(text[at - 1]);
    const size_t after = at + word.size();
    if (open_before && (after == text.size() || !plain(text[after]))) return true;
  }
  return false;
}

std::string ShippedHelpFile() { return ReadTextFile(kProjectDirectory + "/vorlan.hlp"); }

// help finds the first header that contains the topic anywhere: for every
// command word that header must be the word's own section, and the command
// list must name the word too.
TEST(HelpCommand, FirstHeaderContainingEachCommandWordListsIt) {
  const std::string shipped = ShippedHelpFile();
  const std::vector<HelpSection> sections = ReadHelpSections(shipped);
  ASSERT_FALSE(sections.empty());
  const std::string list = shipped.substr(0, shipped.find("<end>\n"));
  for (const CommandEntry* e : CommandWordEntries()) {
    const std::string word = e->word;
    auto first = std::find_if(sections.begin(), sections.end(),
                              [&](const HelpSection& s) { return s.header.find(word) != std::string::npos; });
    ASSERT_NE(first, sections.end()) << word;
    EXPECT_TRUE(Lists(*first, word)) << word << " lands in " << first->header;
    EXPECT_TRUE(NamesWord(first->body, word)) << word << " is not explained in " << first->header;
    EXPECT_NE(first->body.find("Example:  "), std::string::npos) << first->header;
    EXPECT_TRUE(NamesWord(list, word)) << word << " is missing from the command list";
  }
}

// Every command word asked through the program, from the project directory:
// the answer is the section that lists the word. A marker topic that no
// header holds closes each answer with its sorry line.
TEST(HelpCommand, EveryCommandWordShowsItsOwnSection) {
  const std::string dir = MakeTempDirectory();
  const std::vector<HelpSection> sections = ReadHelpSections(ShippedHelpFile());
  const std::vector<const CommandEntry*> entries = CommandWordEntries();
  std::string lines;
  for (size_t i = 0; i < entries.size(); i++) {
    std::string topic = entries[i]->word;
    // "help create" is the create command itself (it matches on word 1):
    // a leading part of the word still finds its section.
    if (entries[i]->match == CommandMatch::kExactSecondWord) topic.pop_back();
    lines += "help " + topic + "\nhelp @@" + std::to_string(i) + "\n";
  }
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, kProjectDirectory);
  engine.Send(lines + "quit\n");
  ASSERT_EQ(engine.WaitExit(60), 0);
  const std::string out = engine.Output();
  size_t from = 0;
  for (size_t i = 0; i < entries.size(); i++) {
    const std::string word = entries[i]->word;
    const std::string marker = "Sorry, no help available for \"@@" + std::to_string(i) + "\"\n";
    const size_t end = out.find(marker, from);
    ASSERT_NE(end, std::string::npos) << word << "\n" << out.substr(from);
    const std::string answer = out.substr(from, end - from);
    from = end + marker.size();
    EXPECT_EQ(answer.find("Sorry, no help available"), std::string::npos) << word;
    auto own = std::find_if(sections.begin(), sections.end(), [&](const HelpSection& s) { return Lists(s, word); });
    ASSERT_NE(own, sections.end()) << word;
    EXPECT_NE(answer.find(own->body), std::string::npos) << word << " shows:\n" << answer;
  }
}

TEST(HelpCommand, FirstSectionTopicsAndAMissingFile) {
  const std::string dir = MakeTempDirectory();
  {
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
  const std::string first = shipped.substr(0, shipped.find("<end>\n"));
  // Not at a terminal: the whole section, without paging.
  EXPECT_NE(out.find(first), std::string::npos) << out;
  EXPECT_EQ(out.find("<return> for more"), std::string::npos);
  EXPECT_NE(out.find("Sorry, no help available for \"nosuch\"\n"), std::string::npos) << out;
  // "<end>" closes a section and names no topic: "end" finds its own section.
  const std::vector<HelpSection> sections = ReadHelpSections(shipped);
  auto end_section =
      std::find_if(sections.begin(), sections.end(), [](const HelpSection& s) { return Lists(s, "end"); });
  ASSERT_NE(end_section, sections.end());
  EXPECT_NE(out.find(end_section->body), std::string::npos) << out;
  // A line for every command of the program.
  for (const char* word : {"savegame", "personality", "display", "list", "help", "xboard", "smpmt"})
    EXPECT_NE(first.find("\n  " + std::string(word)), std::string::npos) << word;
}

// text with each line break and the indentation after it as one blank.
std::string Unwrapped(const std::string& text) {
  std::string flat;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '\n') {
      flat += text[i];
      continue;
    }
    flat += ' ';
    while (i + 1 < text.size() && text[i + 1] == ' ') i++;
  }
  return flat;
}

// The words force and new typed while the engine thinks on its own move:
// the move is played at once; force is not carried out, new is, after it.
TEST(HelpCommand, ForceAndNewTellWhatHappensWhileTheEngineThinks) {
  const std::string dir = MakeTempDirectory();
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, kProjectDirectory);
  engine.Send("help force\nhelp @@1\nhelp new\nhelp @@2\nquit\n");
  ASSERT_EQ(engine.WaitExit(30), 0);
  const std::string out = Unwrapped(engine.Output());
  // Each answer ends at the sorry line of the marker topic after it.
  const size_t force_end = out.find("\"@@1\""), new_end = out.find("\"@@2\"");
  ASSERT_NE(force_end, std::string::npos) << out;
  ASSERT_NE(new_end, std::string::npos) << out;
  const std::string force_help = out.substr(0, force_end), new_help = out.substr(force_end, new_end - force_end);
  EXPECT_NE(force_help.find("Typed while the engine thinks on its own move, force only makes it play its move at "
                            "once, the best found so far, and is not carried out: force mode stays off"),
            std::string::npos)
      << force_help;
  EXPECT_NE(force_help.find("While the engine ponders or analyses, its search stops and force is carried out."),
            std::string::npos)
      << force_help;
  EXPECT_NE(force_help.find("The predicted move arriving just before force counts as played"), std::string::npos)
      << force_help;
  EXPECT_NE(new_help.find("Typed while the engine thinks on its own move, new first makes it play its move at once, "
                          "the best found so far; the new game begins after that move."),
            std::string::npos)
      << new_help;
}

// What those sections say, in an xboard session: each word arrives while the
// engine thinks on a long search of its own move.
TEST(HelpCommand, ForceAndNewWhileTheEngineThinksDoWhatTheHelpSays) {
  const std::string dir = MakeTempDirectory();
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, dir);
  int ping = 0;
  // Sends lines and a ping; answers the engine's output up to the pong.
  auto step = [&](const std::string& lines) {
    const std::string pong = "pong " + std::to_string(++ping) + "\n";
    engine.Mark();
    const size_t from = engine.MarkPosition();
    engine.Send(lines + "ping " + std::to_string(ping) + "\n");
    EXPECT_TRUE(engine.WaitForText(pong, 120)) << engine.Output().substr(from);
    const std::string text = engine.Output().substr(from);
    return text.substr(0, text.find(pong));
  };
  // A status line is answered only inside a running search.
  auto think = [&] {
    engine.Mark();
    engine.Send("go\n.\n");
    return engine.WaitForText("stat01: ", 60);
  };
  auto played = [](const std::string& text) {
    const size_t at = text.find("move ");
    return at == std::string::npos ? std::string() : text.substr(at + 5, text.find('\n', at) - at - 5);
  };
  step("xboard\nprotover 2\nnew\neasy\nst 600\n");

  ASSERT_TRUE(think()) << engine.Output();
  std::string text = step("force\n");
  const std::string first = played(text);
  ASSERT_FALSE(first.empty()) << "force plays the move at once\n" << text;
  // Force mode stays off: the engine answers the opponent's move.
  SearchBlock* tree = TestBlock();
  SetStandardStartPosition(tree);
  std::string move = first;
  const MoveCode engine_move = ParseMoveText(tree, move.data(), 0, 1, 1, 0);
  ASSERT_NE(engine_move, 0) << first;
  PlayMoveAtRoot(tree, engine_move, 1);
  MoveCode moves[256];
  ASSERT_GT(GenerateLegalMoves(tree, 0, 0, moves), 0);
  text = step("st 1\n" + std::string(MoveToShortAlgebraic(tree, moves[0], 0, 0)) + "\n");
  EXPECT_FALSE(played(text).empty()) << "force was not carried out\n" << text;

  step("new\nst 600\n");
  ASSERT_TRUE(think()) << engine.Output();
  text = step("new\n");
  EXPECT_FALSE(played(text).empty()) << "new plays the move at once\n" << text;
  EXPECT_NE(text.find("\ntellicsnoalias set 1 "), std::string::npos) << "then the new game begins\n" << text;
  EXPECT_EQ(step("savepos\n"), "setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -\nFEN save complete.\n");
  engine.Send("quit\n");
  EXPECT_EQ(engine.WaitExit(30), 0);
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
