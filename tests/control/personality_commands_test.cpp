/*
 * Checks the commands that change, list, scale, save and load evaluation parameters. The
 * personality tests run the engine as a separate process, so changed tables end with it and a
 * saved file alone must carry the values to the next run. The scale test works on the global table
 * of this process and therefore has to put it back.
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

// Runs in this process: whatever the line changes in global tables stays changed for later tests
// until it is restored.
std::string Dispatch(const std::string& line) { return DispatchCaptured(TestBlock(), line); }

// The parameter listing in a run's output: from its first frame line to the
// prompt after it.
std::string Listing(const std::string& out) {
  // The prompt is sought only from the frame onwards, so earlier prompts do not matter. If none
  // follows, the length becomes huge and substr returns the rest of the output.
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
  // The bare command and "list more" both end as term 0. Their two messages form one expected text
  // with the prompt between them, which proves that each command printed its own.
  const std::string expected[] = {
      "draw score                            old:1  new:7\n",
      "this eval term (king safety pawn-shield vector        [94]) requires exactly 16 values, found 3.\n",
      "ERROR.  evaluation term 30 is not defined\n",
      "ERROR.  evaluation term 0 is not defined\nWhite(1): ERROR.  evaluation term 0 is not defined\n",
      "this eval term requires exactly 1 value.\n",
      "ERROR.  Unable to open " + dir + "/nowhere/x for writing\n",
  };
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
  // The closing "exit" line is five characters with its newline; the rewrite below cuts off
  // exactly these, so that the added lines come before the end of the file.
  EXPECT_EQ(text.substr(text.size() - 5), "exit\n");

  // The same file by its name with the extension; a remark after "->" and a
  // nested load, save or list in the file are not run.
  FILE* f = fopen((file + ".cpf").c_str(), "w");
  fprintf(f, "%spersonality 23 5 -> the draw score again\npersonality load %s\npersonality list\nexit\n",
          text.substr(0, text.size() - 5).c_str(), file.c_str());
  fclose(f);
  const EngineRun loaded = RunEngine("personality load " + file + ".cpf\npersonality list\nquit\n");
  EXPECT_NE(loaded.output.find("Loading personality file " + file + ".cpf\n"), std::string::npos) << loaded.output;
  EXPECT_EQ(loaded.output.find("old:"), std::string::npos) << loaded.output;
  // The frames are made of "=", so an equal count shows that the list command inside the file
  // printed no second listing.
  EXPECT_EQ(std::count(loaded.output.begin(), loaded.output.end(), '='),
            std::count(saved.output.begin(), saved.output.end(), '='));
  EXPECT_NE(loaded.output.find("personality file " + file + ".cpf: \"personality load"), std::string::npos)
      << loaded.output;
  const std::string listing = Listing(saved.output);
  // Listing returns an empty string when it finds no frame, and two empty strings would compare
  // equal below.
  EXPECT_GT(listing.size(), 1000u);
  EXPECT_EQ(Listing(loaded.output), listing);
}

TEST(ScaleCommand, MultipliesTheImbalanceTableWithinTheLimit) {
  int32_t saved[9][9];
  memcpy(saved, MaterialImbalanceTable, sizeof(saved));
  struct Case {
    int32_t entry;
    const char* line;
    int32_t scaled;
  };
  // The argument is a percentage and fractions are cut towards zero: 99 x 50 / 100 = 49.5 gives
  // 49, and -99 gives -49. A missing argument counts as 0. The product 3 x 2000000000 does not fit
  // 32 bits, yet the entry must end at the limit with its sign kept.
  const Case cases[] = {{-41, "scale 200", -82},
                        {99, "scale 50", 49},
                        {-99, "scale 50", -49},
                        {30, "scale", 0},
                        {9000, "scale 200", kParameterValueLimit},
                        {3, "scale 2000000000", kParameterValueLimit},
                        {-3, "scale 2000000000", -kParameterValueLimit}};
  for (const Case& c : cases) {
    // Set afresh for each case, because the previous command has already scaled this entry.
    MaterialImbalanceTable[4][5] = c.entry;
    Dispatch(c.line);
    EXPECT_EQ(MaterialImbalanceTable[4][5], c.scaled) << c.line << " of " << c.entry;
  }
  memcpy(MaterialImbalanceTable, saved, sizeof(saved));
}

}  // namespace
