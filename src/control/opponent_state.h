// The opponent and the chess server: ratings, kibitz level, channel, a
// computer opponent, the protocol's feature and ping exchange.
#pragma once

extern int KibitzLevel;
extern int EngineRating;    // default 2500
extern int OpponentRating;  // default 2500
// EngineRating - OpponentRating, held inside the int range: ratings are
// stored as typed, so the two may lie far apart.
int RatingDifference();
extern int ServerChannel;
extern char ServerChannelTitle[32];
extern int ComputerOpponent;
extern int FeaturesSent;
extern int PendingPingId;
