/*
 * Defines the shared opponent and server settings; both ratings start out equal.
 */
#include "control/opponent_state.h"

int KibitzLevel = 0;
int EngineRating = 2500;
int OpponentRating = 2500;
int ServerChannel = 0;
char ServerChannelTitle[32];
int ComputerOpponent = 0;
int FeaturesSent = 0;
int PendingPingId = 0;
