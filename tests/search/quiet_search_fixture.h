// A quiet, deterministic search environment on block 0: frozen clock, no
// input polling, empty tables, no seeded first iteration, no output unless a
// test asks for it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "control/game_state.h"
#include "search/search_globals.h"
#include "search/transposition.h"
#include "test_support.h"

class QuietSearchTest : public ::testing::Test {
 protected:
  static uint32_t FrozenClock() { return 100000; }

  void SetUp() override {
    tree_ = TestBlock();
    saved_reader_ = WallClockReader;
    WallClockReader = FrozenClock;
    saved_display_ = DisplayOptions;
    DisplayOptions = 0;
    BatchMode = 1;
    ThinkingFlag = PonderingFlag = PuzzlingFlag = AnnotatingFlag = 0;
    IterationDepthCap = 0;
    SearchNodeBudget = 0;
    NoiseLevel = 200000;
    AnnouncedMateScore = 0;
    MoveNumber = 1;
    TestSolutionCount = 0;
    TestAvoidMoves = 0;
    TestExitCount = 99;
    KibitzLevel = 0;
    PostMode = 0;
    LineLength = 80;
    if (!TranspositionTable) AllocateHashTablesAtStartup();
  }
  void TearDown() override {
    WallClockReader = saved_reader_;
    DisplayOptions = saved_display_;
    IterationDepthCap = 0;
    NoiseLevel = 200000;
    BatchMode = 0;
  }

  // Sets the position up as the game loop does before it thinks.
  int Position(const char* fen) {
    const int side = SetupFen(tree_, fen);
    tree_->ply_state[1] = tree_->ply_state[0];
    tree_->last[0] = tree_->move_list;
    memset(tree_->killers, 0, sizeof(tree_->killers));
    WipeHashTables();
    SavedPrincipalVariation.length = 0;
    SavedPrincipalVariation.depth = 0;
    PreviousSearchValue = 0;
    CompletedIterationValue = 0;
    return side;
  }

  SearchBlock* tree_ = nullptr;

 private:
  uint32_t (*saved_reader_)() = nullptr;
  int saved_display_ = 0;
};
