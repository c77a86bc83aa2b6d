/*
 * Checks how evaluation and search terms are set, refused, saved and loaded by the personality
 * command, and how scale multiplies the material imbalance table. The personality tests start
 * separate engines and judge them by their output, so changed terms vanish with the process.
 * Refused search settings are also judged by effect: the node count of a fixed search has to equal
 * that of an untouched engine. The scale tests work on this process's own table and therefore copy
 * it first and put it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "control/control_test_support.h"
#include "control/engine_process.h"
#include "control/game_state.h"
#include "control/interpreter.h"
#include "eval/evaluate.h"
#include "eval/parameters.h"
#include "test_support.h"

namespace {

std::string Dispatch(const std::string& line) { return DispatchCaptured(TestBlock(), line); }

// The parameter listing in a run's output: from its first frame line to the
// prompt after it.
std::string Listing(const std::string& out) {
  // Without a prompt after the frame the second find gives npos; the length is then huge and
  // substr simply runs to the end of the output.
  const size_t start = out.find("=====");
  if (start == std::string::npos) return "";
  return out.substr(start, out.find("White(1): ", start) - start);
}

TEST(PersonalityCommand, RowMessagesAndRefusals) {
  const std::string dir = MakeTempDirectory();
  const EngineRun run = RunEngine(
      "personality 22 7 9\npersonality 23 7\npersonality 94 1 2 3\npersonality 30\n"
      "personality\npersonality list more\npersonality 23\npersonality save " +
      dir + "/nowhere/x\nquit\n");
  const std::string expected[] = {
      "draw score                            old:1  new:7\n",
      "this eval term (king safety pawn-shield vector        [94]) requires exactly 16 values, found 3.\n",
      "ERROR.  evaluation term 30 is not defined\n",
      "ERROR.  evaluation term 0 is not defined\nWhite(1): ERROR.  evaluation term 0 is not defined\n",
      "this eval term requires exactly 1 value.\n",
      "ERROR.  Unable to open " + dir + "/nowhere/x for writing\n",
  };
  // Each search starts at the previous hit, so the messages have to come in the order of the
  // commands. "personality" alone and "personality list more" both end up as term 0.
  size_t at = 0;
  for (const std::string& text : expected) {
    const size_t found = run.output.find(text, at);
    ASSERT_NE(found, std::string::npos) << text << "\n" << run.output;
    at = found;
  }
  // The pair is stored silently.
  EXPECT_EQ(run.output.find("old:", run.output.find("old:") + 1), std::string::npos) << run.output;
}

TEST(PersonalityCommand, SavedFileReloadsTheSameTableInAFreshProcess) {
  const std::string dir = MakeTempDirectory();
  const std::string file = dir + "/mine";
  const EngineRun saved = RunEngine("personality 22 7 9\npersonality 23 5\npersonality 98 17\npersonality save " +
                                    file + "\npersonality list\nquit\n");
  ASSERT_NE(saved.output.find("saving to file \"" + file + ".cpf\"\n"), std::string::npos) << saved.output;
  const std::string text = ReadTextFile(file + ".cpf");
  EXPECT_EQ(text.rfind("# Vorlan v22.8 KT personality file\npersonality   1       1\n", 0), 0u) << text;
  EXPECT_NE(text.find("personality  22 7 9 \n"), std::string::npos) << text;
  EXPECT_NE(text.find("personality  23       5\n"), std::string::npos) << text;
  // These five characters are cut off again below, so that more lines can be put before a new
  // "exit".
  EXPECT_EQ(text.substr(text.size() - 5), "exit\n");

  // The same file by its name with the extension; a remark after "->" and a
  // nested load, save or list in the file are not run.
  FILE* f = fopen((file + ".cpf").c_str(), "w");
  // The nested load names this very file, so running it would load the file from within itself
  // again. The nested list would print a second framed table, which the count of "=" below would
  // reveal.
  fprintf(f, "%spersonality 23 5 -> the draw score again\npersonality load %s\npersonality list\nexit\n",
          text.substr(0, text.size() - 5).c_str(), file.c_str());
  fclose(f);
  const EngineRun loaded = RunEngine("personality load " + file + ".cpf\npersonality list\nquit\n");
  EXPECT_NE(loaded.output.find("Loading personality file " + file + ".cpf\n"), std::string::npos) << loaded.output;
  // Rows set from a file print no change line, even though term 23 goes from 1 to 5 here.
  EXPECT_EQ(loaded.output.find("old:"), std::string::npos) << loaded.output;
  EXPECT_EQ(std::count(loaded.output.begin(), loaded.output.end(), '='),
            std::count(saved.output.begin(), saved.output.end(), '='));
  EXPECT_NE(loaded.output.find("personality file " + file + ".cpf: \"personality load"), std::string::npos)
      << loaded.output;
  const std::string listing = Listing(saved.output);
  // Listing answers "" when it finds no frame, and two empty listings would compare equal; the
  // size rules that out.
  EXPECT_GT(listing.size(), 1000u);
  EXPECT_EQ(Listing(loaded.output), listing);
}

// A depth-3 search of a position with a mate in one: plenty of checks to
// extend, and of quiet moves to reduce.
constexpr char kDepthThreeSearch[] =
    "setboard r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 0 1\nsd 3\nst 2\ngo\n";
// Far beyond what the search needs, so that only a search that never ends
// runs into it.
constexpr double kSearchEndLimit = 120;

// Runs the depth-3 search in an engine that has been given the lines first
// and answers its node count, or "" when the search did not end.
std::string NodesOfSearchAfter(EngineProcess& engine, const std::string& lines) {
  engine.Send(lines);
  // Marked before the search is sent, so the node count is looked for from this point on and not
  // in earlier output.
  engine.Mark();
  engine.Send(kDepthThreeSearch);
  if (!engine.WaitForText("time used:", kSearchEndLimit)) return "";
  const std::string& out = engine.Output();
  // The answer keeps its label, as in "  n=1234". The search for the closing blank starts 4
  // characters in, past the two blanks that belong to the label.
  const size_t at = out.find("  n=", engine.MarkPosition());
  return at == std::string::npos ? "" : out.substr(at, out.find(' ', at + 4) - at);
}

// Values that would deepen the tree without end (negative reductions, an
// extension above one ply), each with the message that refuses it.
struct RefusedSetting {
  const char* line;
  const char* message;
};
// The lines carry their own newline because they are both sent to an engine and written to a file
// as they stand. The file test expects the messages in this order.
constexpr RefusedSetting kRefusedSettings[] = {
    {"personality 2 -3\n", "ERROR.  evaluation term 2 (null-move reduction) takes values from 0 to 5, not -3\n"},
    {"personality 7 -50\n", "ERROR.  evaluation term 7 (LMR reduction) takes values from 0 to 3, not -50\n"},
    {"personality 1 3\n", "ERROR.  evaluation term 1 (check extension) takes values from 0 to 1, not 3\n"},
};

std::string BuiltInNodes() {
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + MakeTempDirectory()}, "");
  return NodesOfSearchAfter(engine, "");
}

TEST(PersonalityCommand, RefusesSearchSettingsOutsideTheirRanges) {
  const std::string built_in = BuiltInNodes();
  // A search that did not end also gives "", so without this check two failed runs would pass as
  // equal.
  ASSERT_NE(built_in, "");
  for (const RefusedSetting& c : kRefusedSettings) {
    // A fresh engine for each setting, so that one accepted value cannot be masked or caused by
    // another.
    EngineProcess engine({}, {"VORLAN_LOG_PATH=" + MakeTempDirectory()}, "");
    // The search that follows is the built-in one, node for node.
    EXPECT_EQ(NodesOfSearchAfter(engine, c.line), built_in) << c.line << engine.Output();
    EXPECT_NE(engine.Output().find(c.message), std::string::npos) << engine.Output();
    EXPECT_EQ(engine.Output().find("old:"), std::string::npos) << engine.Output();
  }
}

TEST(PersonalityCommand, FileRefusesSearchSettingsOutsideTheirRanges) {
  const std::string built_in = BuiltInNodes();
  ASSERT_NE(built_in, "");
  const std::string dir = MakeTempDirectory();
  const std::string file = dir + "/wild.cpf";
  FILE* f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  for (const RefusedSetting& c : kRefusedSettings) fputs(c.line, f);
  // The rows after a refused one are still set.
  fputs("personality 98 17\nexit\n", f);
  fclose(f);
  EngineProcess engine({}, {"VORLAN_LOG_PATH=" + dir}, dir);
  // The file also sets term 98, an endgame weight, and the node count of this opening position is
  // expected to stay the same in spite of it.
  EXPECT_EQ(NodesOfSearchAfter(engine, "personality load " + file + "\n"), built_in) << engine.Output();
  size_t at = 0;
  for (const RefusedSetting& c : kRefusedSettings) {
    at = engine.Output().find(c.message, at);
    ASSERT_NE(at, std::string::npos) << c.message << engine.Output();
  }
  engine.Mark();
  engine.Send("personality list\n");
  // Rows are listed by rising number, so once row 113 is out, rows 2 and 98 checked below have
  // been printed as well.
  ASSERT_TRUE(engine.WaitForText("113  development not castled", kSearchEndLimit)) << engine.Output();
  EXPECT_NE(engine.Output().find(" 98  king king tropism (endgame)                17\n"), std::string::npos)
      << engine.Output();
  EXPECT_NE(engine.Output().find("  2  null-move reduction                         3\n"), std::string::npos)
      << engine.Output();
}

TEST(ScaleCommand, MultipliesTheImbalanceTableWithinTheLimit) {
  int32_t saved[9][9];
  memcpy(saved, MaterialImbalanceTable, sizeof(saved));
  struct Case {
    int32_t entry;
    const char* line;
    int32_t scaled;
  };
  // The argument is a percentage and the result is cut toward zero: 99 * 50 / 100 is 49.5 and
  // becomes 49, -99 becomes -49. No argument counts as 0. Results beyond the limit stop at it with
  // the proper sign; 3 * 2000000000 is already 6000000000, more than 32 bits hold, so the product
  // needs a wider type.
  const Case cases[] = {{-41, "scale 200", -82},
                        {99, "scale 50", 49},
                        {-99, "scale 50", -49},
                        {30, "scale", 0},
                        {9000, "scale 200", kParameterValueLimit},
                        {3, "scale 2000000000", kParameterValueLimit},
                        {-3, "scale 2000000000", -kParameterValueLimit},
                        {-3, "scale -2000000000", kParameterValueLimit}};
  for (const Case& c : cases) {
    // scale changes the whole table, so the entry is set anew for each case.
    MaterialImbalanceTable[4][5] = c.entry;
    Dispatch(c.line);
    EXPECT_EQ(MaterialImbalanceTable[4][5], c.scaled) << c.line << " of " << c.entry;
  }
  memcpy(MaterialImbalanceTable, saved, sizeof(saved));
}

TEST(ScaleCommand, NeverLeavesARange) {
  int32_t saved[9][9];
  memcpy(saved, MaterialImbalanceTable, sizeof(saved));
  // The table is not reset between these lines: each one multiplies what the last left, so values
  // already at the limit are scaled again, with both signs.
  for (const char* line : {"scale 2000000000", "scale -2000000000", "scale -2000000000", "scale 0"}) {
    Dispatch(line);
    for (const auto& rank : MaterialImbalanceTable)
      for (const int32_t entry : rank) EXPECT_EQ(ClampToParameterRange(kEvaluationValueRange, entry), entry) << line;
    for (int row = 0; row < kParameterRows; row++) {
      // Clamping serves as the range test: a value that comes back unchanged lies within its row's
      // own range.
      const PersonalityParameter& p = PersonalityParameterTable[row];
      for (int i = 0; i < ParameterRowValueCount(row); i++)
        EXPECT_EQ(ClampToParameterRange(p.range, p.value[i]), p.value[i]) << line << " row " << row;
    }
  }
  memcpy(MaterialImbalanceTable, saved, sizeof(saved));
}

}  // namespace
