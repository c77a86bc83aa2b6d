// Ordering of a move list by its sort values, shared by the move picker, the
// quiescence search and the root list.
#pragma once

#include <cstdint>

#include "board/types.h"

// Stable insertion sort of moves[0..count) by descending value: equal values
// keep their generated order.
inline void SortMovesByValue(MoveCode* moves, int32_t* values, int count) {
  for (int i = 1; i < count; i++) {
    const MoveCode move = moves[i];
    const int32_t value = values[i];
    int j = i - 1;
    while (j >= 0 && values[j] < value) {
      moves[j + 1] = moves[j];
      values[j + 1] = values[j];
      j--;
    }
    moves[j + 1] = move;
    values[j + 1] = value;
  }
}
