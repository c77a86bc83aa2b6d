#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/perft.h"
#include "test_support.h"

namespace {

struct PerftCase {
  std::string fen;
  std::string id;
  std::vector<std::pair<int, uint64_t>> counts;  // depth, leaves
};

std::vector<PerftCase> LoadCases() {
  std::vector<PerftCase> cases;
  std::ifstream in(std::string(VORLAN_TEST_DATA) + "/perft.epd");
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    std::stringstream fields(line);
    PerftCase c;
    std::getline(fields, c.fen, ';');
    for (std::string f; std::getline(fields, f, ';');) {
      if (f[0] == 'D') c.counts.emplace_back(std::stoi(f.substr(1)), std::stoull(f.substr(f.find(' ') + 1)));
      if (f.rfind("id ", 0) == 0) c.id = f.substr(3);
    }
    cases.push_back(c);
  }
  return cases;
}

uint64_t Perft(SearchBlock* tree, const std::string& fen, int depth) {
  int side = SetupFen(tree, fen);
  tree->ply_state[1] = tree->ply_state[0];
  tree->last[0] = tree->move_list;
  PerftLeafCount = 0;
  PerftCountLeaves(tree, 1, depth, side);
  return PerftLeafCount;
}

void RunCases(uint64_t max_leaves, uint64_t min_leaves) {
  SearchBlock* tree = TestBlock();
  for (const auto& c : LoadCases())
    for (auto [depth, leaves] : c.counts)
      if (leaves <= max_leaves && leaves > min_leaves) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Perft(tree, c.fen, depth), leaves) << c.id << " depth " << depth;
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (leaves > 10000000) printf("perft %s depth %d: %llu leaves in %.2f s\n", c.id.c_str(), depth,
                                      static_cast<unsigned long long>(leaves), seconds);
      }
}

TEST(Perft, EveryPositionToAMillionLeaves) { RunCases(1000000, 0); }

TEST(Perft, DeepCountsSlow) { RunCases(~0ULL, 1000000); }

}  // namespace
