#include "egtb/egtb.h"

int EgtbEnabled = 0;
int EgtbMaxPieces = 0;

int ProbeEgtbScore(SearchBlock*, int, int, int*) { return 0; }
