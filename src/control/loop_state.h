// The game loop between moves: the version, the side the engine thinks for,
// ponder and search values, the loop's state, new-game and personality
// requests, book width and learning, and the worker threads' attributes.
#pragma once

#include <pthread.h>

extern const char VersionText[];
extern int EngineColor;  // the side the engine last thought for (1 White)
extern int PonderSearchValue;
extern int LastSearchValue;  // value of the engine's last move, its own view
// Values of GameLoopState.
enum GameLoopCode : int {
  kLoopNormal = 0,
  kLoopPonderHit = 1,    // the predicted move came while pondering
  kLoopPonderEnded = 2,  // the ponder search finished
  kLoopLineWaiting = 3,  // a line that stopped pondering waits to be executed
};
extern int GameLoopState;  // a GameLoopCode value
// Values of SearchInterruptOutcome: what input did to the running search.
enum SearchInterruptCode : int {
  kInterruptNone = 0,
  kInterruptPonderHit = 1,    // the predicted move came: the search is the engine's own
  kInterruptLineWaiting = 2,  // a line stopped the search and waits to be executed
};
extern int SearchInterruptOutcome;  // a SearchInterruptCode value
extern int NewGameRequested;
// Settings a new game restores.
extern int BookWidth;           // default 5
extern int LearningFlags;       // default 7: 1 book learning, 2 result learning
extern int PersonalityLoading;  // 1 while a personality file runs
// Attributes of every worker thread (detached), prepared at start-up.
extern pthread_attr_t WorkerThreadAttributes;
