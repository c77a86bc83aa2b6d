// Reads of the words that end a search early (plain shared words: other
// threads raise them).
#pragma once

#include "board/board.h"
#include "search/search_globals.h"
#include "search/spin_lock.h"

inline int RecordIsStopped(const SearchBlock* tree) { return SharedLoad(tree->stop); }

inline int SearchIsAbandoned(const SearchBlock* tree) {
  return SharedLoad(AbandonSearchFlag) || SharedLoad(tree->stop);
}

// The clock said stop at a node of the main thread.
inline void RaiseTimeStop() {
  SharedStore(StopForTimeCount, SharedLoad(StopForTimeCount) + 1);
  SharedStore(AbandonSearchFlag, 1);
}
