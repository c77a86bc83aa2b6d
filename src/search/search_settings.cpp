/*
 * Sets the starting values that hold until a setting is changed.
 */
#include "search/search_settings.h"

int32_t CheckExtension = 1;
int32_t NullMoveReduction = 3;
int32_t RazoringMargin = 300;
int32_t FutilityMargin = 125;
int32_t ExtendedFutilityMargin = 300;
int32_t LmrMinDistanceToFrontier = 1;
int32_t LmrReduction = 1;
