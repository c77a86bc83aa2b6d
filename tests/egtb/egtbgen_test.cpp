// The egtbgen tool driven as a program: entry counts and indexes of FEN lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "egtb/egtb_classes.h"

namespace {

std::string RunTool(const std::string& arguments) {
  std::string out;
  FILE* pipe = popen((std::string(VORLAN_EGTBGEN) + " " + arguments).c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string TempDir() {
  char name[] = "/tmp/vorlan_egtbgen_XXXXXX";
  return mkdtemp(name) ? name : "";
}

TEST(EgtbgenTest, CountsListsEveryClassInIdOrder) {
  const std::string out = RunTool("counts");
  EXPECT_EQ(out.substr(0, 48), "kpk 81664 84012\nknk 26282 28644\nkbk 27243 28644\n");
  EXPECT_NE(out.find("\nkbnk 1550620 1747284\n"), std::string::npos);
  EXPECT_NE(out.find("\nkpppkq 1537640536 1733232160\n"), std::string::npos);
  size_t lines = 0;
  for (char c : out) lines += c == '\n';
  EXPECT_EQ(lines, 440u);
  EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1, 7), "kqqpkq ");
}

TEST(EgtbgenTest, IndexNumbersFenLinesOrAnswersNone) {
  const std::string dir = TempDir();
  ASSERT_FALSE(dir.empty());
  const std::string input = dir + "/positions.fen";
  FILE* f = fopen(input.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\n"          // worked kpk, White to move
        "4k3/8/8/8/8/8/4P3/4K3 b - -\n"              // and Black to move
        "4k3/4p3/8/8/8/8/8/4K3 b - -\n"              // colours exchanged: Black's men first
        "k7/8/8/3pP3/8/8/8/6K1 w - d6 0 1\n"         // en passant
        "k7/8/8/3pP3/8/8/8/6K1 w - - 0 1\n"
        "6k1/8/8/8/2Pp4/7N/8/1K6 b - c3 0 1\n"       // knpkp, Black to move after c2-c4
        "7k/8/5K2/3N4/2B5/8/8/8 b - -\n"             // kbnk
        "5k2/8/6B1/6bn/4N3/5K2/8/8 w - -\n"          // kbnkbn, above 2^32
        "8/8/8/8/8/8/8/K1k5 w - -\n"                 // kings alone: no class
        "4k3/4Q3/8/8/8/8/8/4K3 w - -\n"              // the side not to move in check
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
        "not a position\n",
        f);
  fputs((std::string(600, '8') + "\n").c_str(), f);  // one line too long to be a FEN
  fclose(f);
  const std::string out = RunTool("index < " + input);
  EXPECT_EQ(out,
            "kpk 0 10487\n"
            "kpk 1 10854\n"
            "kpk 0 10487\n"
            "kpkp 0 3839856\n"
            "kpkp 0 253122\n"
            "knpkp 1 231622743\n"
            "kbnk 1 47545\n"
            "kbnkbn 0 4295889832\n"
            "none\n"
            "none\n"
            "none\n"
            "none\n"
            "none\n");
  std::remove(input.c_str());
  std::remove(dir.c_str());
}

}  // namespace
