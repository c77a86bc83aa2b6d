// The search's settings: extensions, reductions and pruning margins. The
// parameter table (rows 1-7) points at them, so `personality` can set them.
#pragma once

#include <cstdint>

extern int32_t CheckExtension;            // row 1
extern int32_t NullMoveReduction;         // row 2
extern int32_t RazoringMargin;            // row 3
extern int32_t FutilityMargin;            // row 4
extern int32_t ExtendedFutilityMargin;    // row 5
extern int32_t LmrMinDistanceToFrontier;  // row 6
extern int32_t LmrReduction;              // row 7
