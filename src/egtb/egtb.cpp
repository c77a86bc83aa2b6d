#include "egtb/egtb.h"

int EgtbEnabled = 0;
int EgtbMaxPieces = 0;
uint64_t EgtbCacheSize = 1048576;

int ProbeEgtbScore(SearchBlock*, int, int, int*) { return 0; }
