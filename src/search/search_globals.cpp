#include "search/search_globals.h"

int32_t DrawScoreBySide[2] = {0, 0};
int RootSideToMove = 1;
