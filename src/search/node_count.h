// Counting a node of the search, the one place every node kind goes through.
#pragma once

#include "board/board.h"
#include "search/search_globals.h"
#include "search/spin_lock.h"

// Counts a node of tree's search; a main-thread node also counts down to the
// next input and clock check. Returns true when that check is due: the node
// search makes it, a quiescence node leaves it to the next node search, so
// long quiescence stretches still bring the check closer.
inline bool CountNode(SearchBlock* tree) {
  // Other threads read the count for the speed display.
  SharedStore(tree->nodes_searched, tree->nodes_searched + 1);
  return tree->thread_id == 0 && --TimeCheckCountdown < 1;
}
