// The search's settings: extensions, reductions and pruning margins. The
// parameter table (rows 1-7) points at them, so `personality` can set them.
#pragma once

#include <cstdint>

#include "board/board.h"

extern int32_t CheckExtension;            // row 1
extern int32_t NullMoveReduction;         // row 2
extern int32_t RazoringMargin;            // row 3
extern int32_t FutilityMargin;            // row 4
extern int32_t ExtendedFutilityMargin;    // row 5
extern int32_t LmrMinDistanceToFrontier;  // row 6
extern int32_t LmrReduction;              // row 7

// The values the settings may take. Depths are whole plies. A move gets
// either the check extension or a reduction, never both, so an extension of
// at most one ply keeps every child no deeper than its parent; a negative
// reduction would deepen the tree instead, so none is allowed.
constexpr int32_t kMaxCheckExtension = 1;
// R beyond a few plies only sends every null move to the quiescence search.
constexpr int32_t kMaxNullMoveReduction = 5;
constexpr int32_t kMaxLmrReduction = 3;
// A distance past the deepest possible search turns the reductions off.
constexpr int32_t kMaxLmrFrontierDistance = kMaxPly;
