/*
 * Start-up draw and resignation settings; the counts and offer flags begin at zero.
 */
#include "control/draw_resign_state.h"

int LosingMoveCount = 0;
int DrawishMoveCount = 0;
int EngineOfferedDraw = 0;
int OpponentOfferedDraw = 0;
int ResignThreshold = 9;
int ResignCount = 5;
int DrawOfferCount = 5;
int AcceptDrawOffers = 1;
int OfferDraws = 1;
