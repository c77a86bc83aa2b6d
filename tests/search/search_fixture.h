// Shared set-up for the search tests: a position in the test block made ready
// to be searched from ply 1, as the driver leaves block 0 at the root.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/attacks.h"
#include "board/board.h"
#include "search/search_globals.h"
#include "search/transposition.h"
#include "test_support.h"

// Sets up fen, copies the root state to ply 1 and clears every per-ply field
// the searches read. Returns the side to move.
inline int PrepareSearchRoot(SearchBlock* tree, const std::string& fen) {
  const int side = SetupFen(tree, fen);
  tree->ply_state[1] = tree->ply_state[0];
  tree->last[0] = tree->move_list;
  tree->last[1] = tree->move_list;
  memset(tree->killers, 0, sizeof(tree->killers));
  memset(tree->hash_move, 0, sizeof(tree->hash_move));
  memset(tree->current_move, 0, sizeof(tree->current_move));
  memset(tree->in_check, 0, sizeof(tree->in_check));
  memset(tree->picked_phase, 0, sizeof(tree->picked_phase));
  memset(tree->pv, 0, sizeof(tree->pv));
  tree->in_check[1] = static_cast<uint8_t>(IsSquareAttackedBy(tree, tree->position.king_square[side], 1 - side));
  tree->nodes_searched = 0;
  tree->thread_id = 0;
  tree->stop = 0;
  DrawScoreBySide[0] = DrawScoreBySide[1] = 0;
  AbandonSearchFlag = 0;
  return side;
}

constexpr int kInf = 32768;

// Tests that call a search function directly on the test block: empty
// tables, no clock or input polling, the first iteration.
class SearchFunctionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree = TestBlock();
    WipeHashTables();
    TimeCheckCountdown = TimeCheckInterval = 1 << 30;
    CurrentIteration = 1;
  }
  int Setup(const char* fen) { return PrepareSearchRoot(tree, fen); }
  SearchBlock* tree = nullptr;
};
