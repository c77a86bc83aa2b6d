/*
 * Runs the leaf counter on stored and hand-written positions and checks the totals against known
 * numbers or against each other. Perft sets up the board, runs the counter and reads the result
 * from a global. The last two tests share RunCases and split the stored counts at one million
 * leaves, so a non-zero count runs in exactly one of them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "board/perft.h"
#include "test_support.h"

namespace {

uint64_t Perft(SearchBlock* tree, const std::string& fen, int depth) {
  int side = SetupFen(tree, fen);
  // Counting starts at ply 1, so the state set up at ply 0 is copied there and the move list start
  // goes in the entry for ply 0.
  tree->ply_state[1] = tree->ply_state[0];
  tree->last[0] = tree->move_list;
  PerftLeafCount = 0;
  PerftCountLeaves(tree, 1, depth, side);
  return PerftLeafCount;
}

// The lower bound is exclusive and the upper inclusive: a count of exactly 1000000 belongs to the
// fast run.
void RunCases(uint64_t max_leaves, uint64_t min_leaves) {
  SearchBlock* tree = TestBlock();
  for (const auto& c : ReadPerftData())
    for (auto [depth, leaves] : c.counts)
      if (leaves <= max_leaves && leaves > min_leaves) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Perft(tree, c.fen, depth), leaves) << c.id << " depth " << depth;
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (leaves > 10000000)
          printf("perft %s depth %d: %llu leaves in %.2f s\n", c.id.c_str(), depth,
                 static_cast<unsigned long long>(leaves), seconds);
      }
}

// An en-passant target on an occupied square is dropped at set-up: the counts
// equal those of the same position without a target, at every depth.
TEST(Perft, OccupiedEnPassantTargetIsDropped) {
  SearchBlock* tree = TestBlock();
  const struct {
    const char* with_target;
    const char* without;
  } cases[] = {
      {"4k3/8/2p5/2pP4/8/8/8/4K3 w - c6", "4k3/8/2p5/2pP4/8/8/8/4K3 w - -"},
      {"4k3/8/8/8/3pP3/4P3/8/4K3 b - e3", "4k3/8/8/8/3pP3/4P3/8/4K3 b - -"},
      {"4k3/8/8/8/3Pp3/3N4/8/4K3 b - d3", "4k3/8/8/8/3Pp3/3N4/8/4K3 b - -"},
  };
  for (const auto& c : cases) {
    SetupFen(tree, c.with_target);
    EXPECT_EQ(tree->ply_state[0].enpassant_target, 0) << c.with_target;
    for (int depth = 1; depth <= 5; depth++)
      EXPECT_EQ(Perft(tree, c.with_target, depth), Perft(tree, c.without, depth)) << c.with_target << " " << depth;
  }
}

TEST(Perft, EveryPositionToAMillionLeaves) { RunCases(1000000, 0); }

TEST(Perft, DeepCountsSlow) { RunCases(~0ULL, 1000000); }

}  // namespace
