// Game state shared across subsystems: side to move, move number, clocks,
// busy flags, the stored set-up text, the game's files, the input streams and
// the command word buffers.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <cstdio>

#include "board/board.h"
#include "board/types.h"

struct SearchBlock;

extern int wtm;  // side to move in the game: 1 White, 0 Black
extern int MoveNumber;
extern int GameOverFlag;
extern int MovesOutOfBook;
extern int AnnouncedMateScore;
extern MoveCode ponder_move;
extern VariationPath SavedPrincipalVariation;
extern int XboardMode;
extern int IcsMode;
extern int AnalyzeMode;
extern int BatchMode;  // nothing is ever reported as pending input

// The engine is busy while either is set; guarded commands then refuse.
extern int ThinkingFlag;
extern int PonderingFlag;

extern int EngineClock;       // centiseconds
extern int OpponentClock;     // centiseconds
extern int SearchTargetTime;  // centiseconds

extern char SetupText[256];
extern FILE* LogFile;
extern FILE* GameHistoryFile;  // one 10-byte record per half-move

// Output: the display bit set, and where masked messages go (tests replace it).
extern int DisplayOptions;
extern FILE* MessageStream;
extern int AnsiOutput;

// Input: the stream commands are read from, and the console it falls back to.
extern FILE* InputStream;
extern FILE* ConsoleInput;  // standard input; tests may substitute a pipe

constexpr int kInputBufferSize = 4352;
constexpr int kMaxLineLength = 4095;
constexpr int kMaxWords = 512;
constexpr int kWordSize = 128;  // 127 characters and the terminator

extern char RawInputBuffer[kInputBufferSize];  // console read-ahead
extern char CommandLineBuffer[kInputBufferSize];
extern char* CommandWords[kMaxWords];
extern int CommandWordCount;

// Settings and game state the search reads (options, limits, test suite).
extern int PuzzlingFlag;   // the short search for a move to ponder on runs
extern int PonderEnabled;  // default 1
extern int AnnotatingFlag;
extern int NoiseLevel;        // default 200000
extern int IterationDepthCap;  // 0 none
extern int SearchNodeBudget;   // 0 none
extern MoveCode TestSolutionMoves[10];
extern int TestSolutionCount;
extern int TestAvoidMoves;
extern int TestExitCount;  // default 99
extern int KibitzLevel;
extern int EngineRating;    // default 2500
extern int OpponentRating;  // default 2500
extern int ServerChannel;
extern char ServerChannelTitle[32];
extern int PostMode;
extern int LineLength;  // default 80
extern int TraceLevel;
extern int SwindleMode;  // default 1
extern MoveCode LastMovePlayed;
extern int PredictedMoveCount;

// Time controls and allotment settings (centiseconds), applied by the search's
// time rules.
extern int PrimaryControlMoves;    // default 60 (1000 in sudden death)
extern int PrimaryControlTime;     // default 180000
extern int SecondaryControlMoves;  // default 30
extern int SecondaryControlTime;   // default 90000
extern int MovesToTimeControl;     // engine moves left to the next control
extern int TimeIncrement;
extern int SuddenDeathState;  // 0 moves/time only, 1 sudden death now, 2 after the first control
extern int OperatorTime;      // reserved per move
extern int SurplusThreshold;
extern int TimeUsagePercent;  // -50..50
extern int TimebookFactor;    // 0..500
extern int TimebookSpan;      // 0..30
extern int FixedMoveTime;     // 0 none
extern int TournamentMode;
extern int ComputerOpponent;
extern int EndOnTimeForfeit;  // `flag`: claim the game when the opponent's clock runs out
// `adaptive`: expected speed and the size ranges `level` sizes the hash tables in.
extern int AdaptiveNps;  // 0 switches the sizing off
extern uint64_t AdaptiveHashMin, AdaptiveHashMax;          // bytes
extern uint64_t AdaptivePawnHashMin, AdaptivePawnHashMax;  // bytes

// The game's search record (block 0).
extern SearchBlock* block0;

void ResetKillersAndRepetitionList();

// ---- The game loop, new games and the game's files ----
extern const char VersionText[];
extern int EngineColor;  // the side the engine last thought for (1 White)
extern char HintText[32];
extern char BookMoveText[32];
extern int PonderSearchValue;
extern int LastSearchValue;  // value of the engine's last move, its own view
extern int GameLoopState;    // 0 normal, 1 ponder hit, 2 ponder ended, 3 line waiting
extern int SearchInterruptOutcome;  // 1 ponder hit, 2 a line stopped the search
extern uint32_t OpponentThinkStart;
extern uint32_t MoveArrivalTime;
extern int OpponentTimeUsed;
extern int EngineTimeUsed;
extern int LosingMoveCount;
extern int DrawishMoveCount;
extern int EngineOfferedDraw;
extern int OpponentOfferedDraw;
extern int MovePlayedInGame;
extern int NewGameRequested;
extern int ForceMode;
extern int FeaturesSent;
extern int PendingPingId;
extern char ResultText[128];
extern BoardState DisplayBoardCopy;

// Settings a new game restores, and the draw and resignation rules.
extern int BookWidth;        // default 5
extern int LearningFlags;    // default 7: 1 book learning, 2 result learning
extern int ResignThreshold;  // default 9 (pawns); 0 never resign
extern int ResignCount;      // default 5
extern int DrawOfferCount;   // default 5
extern int AcceptDrawOffers;  // default 1
extern int OfferDraws;        // default 1
extern char AlarmChar;        // default 7; 0 silent
extern char SpeechEnabled;    // default 0

// Directories (at most 127 characters) and the numbered files of the game.
constexpr int kDirectorySize = 128;
constexpr int kGameFileNameSize = 160;  // a full directory and "/game.%03d" fit
extern char BookDirectory[kDirectorySize];
extern char LogDirectory[kDirectorySize];
extern char TablebaseDirectoryList[kDirectorySize];
extern int NextLogNumber;  // 0 = not chosen yet
extern char LogFileName[kGameFileNameSize];
extern char GameFileName[kGameFileNameSize];
extern int PersonalityLoading;  // 1 while a personality file runs
// Attributes of every worker thread (detached), prepared at start-up.
extern pthread_attr_t WorkerThreadAttributes;
