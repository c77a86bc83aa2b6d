// Game state shared across subsystems: side to move, move number, clocks,
// busy flags, the stored set-up text, the game's files, the input streams and
// the command word buffers.
#pragma once

#include <cstdint>
#include <cstdio>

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

// The game's search record (block 0).
extern SearchBlock* block0;

void ResetKillersAndRepetitionList();
