#include "search/transposition.h"

// The table itself is not built yet; with no table there is nothing to erase.
void EraseTranspositionScores() {}
