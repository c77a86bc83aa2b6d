/*
 * Runs the engine on scripted input and judges it by its exit status and the text it prints.
 * Expected leaf counts are picked from the perft data by size, sent as one script of setboard and
 * perft pairs, and compared with the printed totals in order. The remaining tests script their own
 * lines to cover set-up paths, refusals and oversized input.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/control_test_support.h"
#include "test_support.h"

namespace {

struct Expected {
  std::string fen;
  int depth;
  uint64_t leaves;
};

// Positions of the perft data file with every depth whose count is at most limit.
std::vector<Expected> LoadExpected(uint64_t min, uint64_t limit) {
  std::vector<Expected> out;
  for (const PerftRecord& r : ReadPerftData())
    for (const auto& [depth, leaves] : r.counts)
      if (leaves >= min && leaves <= limit) out.push_back({r.fen, depth, leaves});
  return out;
}

std::vector<uint64_t> TotalsPrinted(const std::string& output) {
  std::vector<uint64_t> totals;
  // The offset 12 is the length of "total moves=", and stoull stops at the first character that is
  // not a digit, so "total moves=20  time=" yields 20.
  for (size_t at = output.find("total moves="); at != std::string::npos; at = output.find("total moves=", at + 1))
    totals.push_back(std::stoull(output.substr(at + 12)));
  return totals;
}

void ExpectCountsThroughTheProgram(const std::vector<Expected>& cases) {
  // With no cases the loops below would compare nothing and the test would pass.
  ASSERT_FALSE(cases.empty());
  std::string script;
  for (const auto& c : cases) script += "setboard " + c.fen + "\nperft " + std::to_string(c.depth) + "\n";
  script += "quit\n";
  const EngineRun run = RunEngine(script);
  EXPECT_EQ(run.status, 0);
  const std::vector<uint64_t> totals = TotalsPrinted(run.output);
  // Totals are matched to cases by position alone, so one missing total would shift all later
  // ones; the sizes must agree before indexing.
  ASSERT_EQ(totals.size(), cases.size()) << run.output;
  for (size_t i = 0; i < cases.size(); i++)
    EXPECT_EQ(totals[i], cases[i].leaves) << cases[i].fen << " depth " << cases[i].depth;
}

TEST(PerftCommand, DataFileCountsThroughTheProgram) { ExpectCountsThroughTheProgram(LoadExpected(0, 200000)); }

// Both bounds are inclusive, so starting at 200001 leaves no count to be run by both tests.
TEST(PerftCommand, DeeperDataFileCountsSlow) { ExpectCountsThroughTheProgram(LoadExpected(200001, 20000000)); }

// Every set-up line drops an en-passant target on an occupied square: setboard,
// a bare position line and an EPD line of a test file count as with "-".
TEST(PerftCommand, OccupiedEnPassantTargetOnEverySetupPath) {
  // Black pawns stand on c5 and c6, so d5 can already capture on c6 in the ordinary way; a target
  // kept there could change the count.
  const std::string fen = "4k3/8/2p5/2pP4/8/8/8/4K3 w - c6";
  char name[] = "/tmp/vorlan_ep_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  const std::string epd = fen + " bm Kd2; id \"ep\";\n";
  ASSERT_EQ(write(fd, epd.data(), epd.size()), static_cast<ssize_t>(epd.size()));
  close(fd);
  const EngineRun run = RunEngine("setboard 4k3/8/2p5/2pP4/8/8/8/4K3 w - -\nperft 3\nsetboard " + fen + "\nperft 3\n" +
                                  fen + "\nperft 3\nsd 1\ntest " + name + "\nperft 3\nquit\n");
  // The engine opens the file by name, so it is removed only after the run, yet before an
  // assertion can leave the test.
  remove(name);
  EXPECT_EQ(run.status, 0);
  const std::vector<uint64_t> totals = TotalsPrinted(run.output);
  ASSERT_EQ(totals.size(), 4u) << run.output;
  for (uint64_t total : totals) EXPECT_EQ(total, totals[0]) << run.output;
}

TEST(PerftCommand, OutputFormUsageAndLimits) {
  const EngineRun run = RunEngine(
      "perft 1\nperft\nperft 0\nperft -3\nperft 21\nperft 99999999999\n"
      "setboard rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -\nperft 1\n");
  EXPECT_EQ(run.status, 0);  // the end of input ends the program normally
  std::string expected_order[] = {"total moves=20  time=",    "usage:  perftest <depth>\n", "usage:  perft <maxply>\n",
                                  "usage:  perft <maxply>\n", "usage:  perft <maxply>\n",   "usage:  perft <maxply>\n",
                                  "total moves=0  time="};  // a mated side has no legal path
  size_t at = 0;
  for (const auto& text : expected_order) {
    at = run.output.find(text, at);
    ASSERT_NE(at, std::string::npos) << text << " in\n" << run.output;
    // Stepping past each match makes the four equal usage lines require four separate occurrences.
    at += text.size();
  }
}

TEST(PerftCommand, HostileLinesDoNotDisturbTheProgram) {
  std::string many;
  for (int i = 0; i < 600; i++) many += "word" + std::to_string(i) + " ";
  const std::string script = std::string(10000, 'x') + "\n" + many + "\n" + "perft " + std::string(200, '7') + "\n" +
                             std::string(300, '/') + "\n" + "setboard " + std::string(5000, 'K') + " w\n" +
                             "perft 2\nend\n";
  const EngineRun run = RunEngine(script);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("usage:  perft <maxply>"), std::string::npos);
  // 400 is 20 x 20, the start position's count, so the refused setboard left that position on the
  // board.
  EXPECT_NE(run.output.find("total moves=400  time="), std::string::npos) << run.output.substr(0, 2000);
}

}  // namespace
