// Book and result learning: the book positions of the current game, the
// values of the engine's first searches out of book, the learn amount, its
// shares written into book.bin, and the `learn` command.
#pragma once

#include <cstdint>

#include "control/interpreter.h"

constexpr int kBookLearnPositionRoom = 63;
constexpr int kLearnHistoryRoom = 10;

struct BookLearnPosition {
  int32_t clusterOffset;  // 0: book.bin had no cluster
  uint64_t key;
  int candidateCount;
};
extern BookLearnPosition BookLearnPositions[kBookLearnPositionRoom];
extern int BookLearnPositionCount;

// Search value (engine's view) and depth of the first ten engine moves out of book.
extern int LearnSearchValues[kLearnHistoryRoom];
extern int LearnSearchDepths[kLearnHistoryRoom];

// The game loop, after a book move: records the position the choice left.
void AppendBookLearnPosition();
// A new game starts with no book positions.
void ResetBookLearnPositions();

// kind 0 after an engine move out of book, 1 a game ending without a result,
// 2 a known result (final 1: value, White's view, is the amount itself).
void LearnBook(int value, int depth, int final, int kind);

// The learn amount (centipawns) of a search value at a depth for a rating
// difference; negative selects the table for a losing value.
int ComputeLearnAdjustment(int value, int depth, int rating_difference, int negative);

CommandResult LearnCommand(SearchBlock* tree);
