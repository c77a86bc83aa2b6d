/*
 * Loads each built-in position into block 0, searches it to its own depth and sums the nodes and
 * time into one report. RunBenchmark borrows global search and display settings, so it saves them
 * first, overwrites them for the run and puts them back before it starts a new game. The position
 * of the game under way is not kept, because the searches use the same block.
 */
#include "control/bench.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/game_side.h"
#include "book/book.h"
#include "control/clock_state.h"
#include "control/display_state.h"
#include "control/game_record.h"
#include "control/input.h"
#include "control/new_game.h"
#include "control/output.h"
#include "control/search_limits.h"
#include "control/setup.h"
#include "search/search_globals.h"

namespace {

struct BenchPosition {
  const char* fen;  // placement, side and (when any) castling
  int depth;
};

const BenchPosition kBenchPositions[6] = {
    {"3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w", 15},
    {"rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq", 15},
    {"4b3/p3kp2/6p1/3pP2p/2pP1P2/4K1P1/P3N2P/8 w", 18},
    {"r3r1k1/ppqb1ppp/8/4p1NQ/8/2P5/PP3PPP/R3R1K1 b", 15},
    {"2r2rk1/1bqnbpp1/1p1ppn1p/pP6/N1P1P3/P2B1N1P/1B2QPP1/R2R2K1 b", 16},
    {"r1bqk2r/pp2bppp/2p5/3pP3/P2Q1P2/2N1B3/1PP3PP/R4RK1 b kq", 15},
};

}  // namespace

void RunBenchmark() {
  SearchBlock* tree = block0;
  const int saved_time = FixedMoveTime;
  const int saved_depth = IterationDepthCap;
  const int saved_display = DisplayOptions;
  const HiddenBookHandles hidden_books = HideBookHandles();
  // In centiseconds, so 15 minutes for a position.
  FixedMoveTime = 90000;
  DisplayOptions = kShowTime;

  PrintMasked(kShowAlways, "Running benchmark. . .\n");
  uint64_t nodes = 0;
  uint64_t time = 0;
  for (const BenchPosition& position : kBenchPositions) {
    printf(".");
    fflush(stdout);
    char text[128];
    // strtok writes terminators into its input, so the constant FEN is split in a copy, which
    // words then points into. An entry without castling rights gives two words, one with them
    // three.
    snprintf(text, sizeof(text), "%s", position.fen);
    char* words[4];
    int count = 0;
    for (char* word = strtok(text, " "); word && count < 4; word = strtok(nullptr, " ")) words[count++] = word;
    ParseFenIntoBoard(tree, count, words, 0);
    IterationDepthCap = position.depth;
    RunFreshSearch(tree);
    nodes += tree->nodes_searched;
    time += static_cast<uint32_t>(SearchEndTime - SearchStartTime);
  }
  printf("\n");
  fflush(stdout);
  // Centiseconds become whole seconds, with 1 as the floor so that the division below cannot be by
  // zero. A time of 250 counts as 2 seconds here but prints as 2.50.
  const uint64_t seconds = time / 100 ? time / 100 : 1;
  PrintMasked(kShowAlways, "Total nodes: %llu\n", static_cast<unsigned long long>(nodes));
  PrintMasked(kShowAlways, "Raw nodes per second: %llu\n", static_cast<unsigned long long>(nodes / seconds));
  PrintMasked(kShowAlways, "Total elapsed time: %.2f\n", static_cast<double>(time) / 100.0);

  SwitchInputStream(nullptr);
  TestExitCount = 99;
  DisplayOptions = saved_display;
  FixedMoveTime = saved_time;
  IterationDepthCap = saved_depth;
  RestoreBookHandles(hidden_books);
  BeginNewGame(0);
}

CommandResult BenchCommand(SearchBlock*) {
  RunBenchmark();
  return kHandled;
}
