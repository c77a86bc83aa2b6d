#include "control/opponent_state.h"

#include <climits>
#include <cstdint>

int KibitzLevel = 0;
int EngineRating = 2500;
int OpponentRating = 2500;
int ServerChannel = 0;
char ServerChannelTitle[32];
int ComputerOpponent = 0;
int FeaturesSent = 0;
int PendingPingId = 0;

int RatingDifference() {
  const int64_t d = int64_t{EngineRating} - OpponentRating;
  return d > INT_MAX ? INT_MAX : d < INT_MIN ? INT_MIN : static_cast<int>(d);
}
