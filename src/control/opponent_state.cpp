/*
 * Holds the opponent and server state with its starting values, and derives the rating gap from
 * the two ratings.
 */
#include "control/opponent_state.h"

#include <climits>
#include <cstdint>

#include "control/integer_argument.h"

int KibitzLevel = 0;
int EngineRating = 2500;
int OpponentRating = 2500;
int ServerChannel = 0;
char ServerChannelTitle[32];
int ComputerOpponent = 0;
int FeaturesSent = 0;
int PendingPingId = 0;

// Subtracts in 64 bits, as 2147483647 - (-1) would overflow an int before the clamp.
int RatingDifference() { return ClampToRange(int64_t{EngineRating} - OpponentRating, INT_MIN, INT_MAX); }
