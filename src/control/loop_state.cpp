/*
 * Gives the game loop's shared state its starting values; WorkerThreadAttributes still needs
 * pthread_attr_init before use.
 */
#include "control/loop_state.h"

const char VersionText[] = "22.8 KT";
int EngineColor = 1;
int PonderSearchValue = 0;
int LastSearchValue = 0;
int GameLoopState = 0;
int SearchInterruptOutcome = 0;
int NewGameRequested = 0;
int BookWidth = 5;
int LearningFlags = 7;
int PersonalityLoading = 0;
pthread_attr_t WorkerThreadAttributes;
