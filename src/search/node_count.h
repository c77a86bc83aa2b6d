// Counting a node of the search, the one place every node kind goes through.
#pragma once

#include "board/board.h"
#include "search/search_globals.h"
#include "search/spin_lock.h"

// Whether a counted node also counts down to the main thread's next input and
// clock check. The in-check quiescence search and the node search's illegal
// moves count nodes only; every evasion leads to a capture search, which
// counts down, so the check is never held back for long.
enum class ClockPoll { kSkip, kCountDown };

// Counts down to the main thread's next input and clock check (helper threads
// leave it alone). Returns true when that check is due: the node search makes
// it, a quiescence node leaves it to the next node search.
inline bool CountDownToClockCheck(const SearchBlock* tree) { return tree->thread_id == 0 && --TimeCheckCountdown < 1; }

// Counts a node of tree's search; see CountDownToClockCheck for the result.
inline bool CountNode(SearchBlock* tree, ClockPoll poll) {
  // Other threads read the count for the speed display.
  SharedStore(tree->nodes_searched, tree->nodes_searched + 1);
  return poll == ClockPoll::kCountDown && CountDownToClockCheck(tree);
}
