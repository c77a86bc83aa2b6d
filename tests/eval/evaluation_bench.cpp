// Cost of one evaluation call over positions from a few openings and endings
// (build/tests/vorlan_benchmarks; nothing is asserted).
#include <gtest/gtest.h>

#include <chrono>

#include "eval/pawn_hash.h"
#include "eval_test_support.h"

// Times the evaluation by calling it repeatedly on each position and printing the average, with a
// shared pawn hash table allocated for the run.
TEST(EvaluationBenchmark, CostPerCall) {
  SearchBlock* tree = TestBlock();
  AllocatePawnHashTable(1 << 20);
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r1bq1rk1/pp2nppp/2n5/2bpp3/4P3/2NP1N2/PPP1BPPP/R1BQ1RK1 w - - 0 1",
      "6k1/5p1p/6pP/8/8/8/5PP1/3QR1K1 w - - 0 1",
      "8/5k2/8/2P5/8/8/5K2/8 w - - 0 1",
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 1",
  };
  constexpr int kRounds = 200000;
  long long sum = 0;
  for (const char* fen : fens) {
    const int side = PrepareEvaluation(tree, fen);
    const auto start = std::chrono::steady_clock::now();
    // The position stays the same, so after the first call its pawn data can come from the cache.
    // The printed sum keeps the calls from being optimised away.
    for (int i = 0; i < kRounds; i++) sum += EvaluatePosition(tree, 1, side, -99999, 99999);
    const auto end = std::chrono::steady_clock::now();
    const double ns = std::chrono::duration<double, std::nano>(end - start).count() / kRounds;
    printf("evaluation: %7.1f ns per call  %s\n", ns, fen);
  }
  printf("(checksum %lld)\n", sum);
  // Ends the run with a size of zero, undoing the earlier allocation request.
  AllocatePawnHashTable(0);
}
