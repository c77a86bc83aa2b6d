// Draw and resignation: the settings a new game restores and the counts
// and offers of the game under way.
#pragma once

extern int LosingMoveCount;
extern int DrawishMoveCount;
extern int EngineOfferedDraw;
extern int OpponentOfferedDraw;
// Settings a new game restores.
extern int ResignThreshold;   // default 9 (pawns); 0 never resign
extern int ResignCount;       // default 5
extern int DrawOfferCount;    // default 5
extern int AcceptDrawOffers;  // default 1
extern int OfferDraws;        // default 1
