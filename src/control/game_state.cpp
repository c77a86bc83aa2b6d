/*
 * Defines the shared state of the program with its starting values: side to move, modes, clocks,
 * streams, search limits and file names. Nearly all of it is plain data that other code reads and
 * changes directly. The exception is the table of command words, whose pointers are filled in by a
 * static object's constructor.
 */
#include "control/game_state.h"

#include <cstring>

#include "board/board.h"

int wtm = 1;
int MoveNumber = 1;
int GameOverFlag = 0;
int MovesOutOfBook = 0;
int AnnouncedMateScore = 0;
MoveCode ponder_move = 0;
VariationPath SavedPrincipalVariation;
int XboardMode = 0;
int IcsMode = 0;
int AnalyzeMode = 0;
int BatchMode = 0;

int ThinkingFlag = 0;
int PonderingFlag = 0;

// Both clocks start at the same value as PrimaryControlTime below, so a new default has to be
// changed in all three places.
int EngineClock = 180000;
int OpponentClock = 180000;
int SearchTargetTime = 100;

// An empty text means there is no stored set-up; WriteGamePgn tests its first character to decide.
char SetupText[256];
FILE* LogFile = nullptr;
// While this is null, WriteGamePgn counts no records and `history` prints nothing.
FILE* GameHistoryFile = nullptr;

int DisplayOptions = 0xcff;
FILE* MessageStream = stdout;
int AnsiOutput = 1;

FILE* InputStream = stdin;
FILE* ConsoleInput = stdin;

char RawInputBuffer[kInputBufferSize];
char CommandLineBuffer[kInputBufferSize];

namespace {
// The word buffers live for the whole run; static storage spares the allocation.
char WordStorage[kMaxWords][kWordSize];
// Points each table entry at its own fixed buffer of kWordSize bytes. The entries must not be
// freed.
struct WordTableInit {
  WordTableInit(char** words) {
    for (int i = 0; i < kMaxWords; i++) words[i] = WordStorage[i];
  }
};
}  // namespace

char* CommandWords[kMaxWords];
int CommandWordCount = 0;
// The table holds null pointers until this constructor has run, so static initialisers in other
// source files must not use CommandWords.
static WordTableInit word_table_init(CommandWords);

int PuzzlingFlag = 0;
int PonderEnabled = 1;
int AnnotatingFlag = 0;
int NoiseLevel = 200000;
int IterationDepthCap = 0;
int SearchNodeBudget = 0;
MoveCode TestSolutionMoves[10];
int TestSolutionCount = 0;
int TestAvoidMoves = 0;
int TestExitCount = 99;
int KibitzLevel = 0;
int EngineRating = 2500;
int OpponentRating = 2500;
int ServerChannel = 0;
char ServerChannelTitle[32];
int PostMode = 0;
int LineLength = 80;
int TraceLevel = 0;
int SwindleMode = 1;
MoveCode LastMovePlayed = 0;
int PredictedMoveCount = 0;

int PrimaryControlMoves = 60;
int PrimaryControlTime = 180000;
int SecondaryControlMoves = 30;
int SecondaryControlTime = 90000;
// Matches PrimaryControlMoves, as ResetMovesToTimeControl would give at move 1: 60 - 1 + 1 = 60.
int MovesToTimeControl = 60;
int TimeIncrement = 0;
int SuddenDeathState = 0;
int OperatorTime = 0;
int SurplusThreshold = 0;
int TimeUsagePercent = 0;
int TimebookFactor = 0;
int TimebookSpan = 0;
int FixedMoveTime = 0;
int TournamentMode = 0;
int ComputerOpponent = 0;
int EndOnTimeForfeit = 0;
int AdaptiveNps = 0;
uint64_t AdaptiveHashMin = 0, AdaptiveHashMax = 0;
uint64_t AdaptivePawnHashMin = 0, AdaptivePawnHashMax = 0;

SearchBlock* block0 = nullptr;

// The lists and both repetition counters are cleared together, so no counter points past entries
// that are gone. Before block 0 exists the call does nothing.
void ResetKillersAndRepetitionList() {
  if (!block0) return;
  memset(block0->killers, 0, sizeof(block0->killers));
  memset(block0->rep_list, 0, sizeof(block0->rep_list));
  block0->rep_index[0] = block0->rep_index[1] = 0;
}

const char VersionText[] = "22.8 KT";
int EngineColor = 1;
char HintText[32] = "none";
char BookMoveText[32] = "";
int PonderSearchValue = 0;
int LastSearchValue = 0;
int GameLoopState = 0;
int SearchInterruptOutcome = 0;
uint32_t OpponentThinkStart = 0;
uint32_t MoveArrivalTime = 0;
int OpponentTimeUsed = 0;
int EngineTimeUsed = 0;
int LosingMoveCount = 0;
int DrawishMoveCount = 0;
int EngineOfferedDraw = 0;
int OpponentOfferedDraw = 0;
int MovePlayedInGame = 0;
int NewGameRequested = 0;
int ForceMode = 0;
int FeaturesSent = 0;
int PendingPingId = 0;
// "*" is the PGN mark for a game without a result yet, and it also ends the movetext.
char ResultText[128] = "*";
BoardState DisplayBoardCopy;

int BookWidth = 5;
int LearningFlags = 7;
int ResignThreshold = 9;
int ResignCount = 5;
int DrawOfferCount = 5;
int AcceptDrawOffers = 1;
int OfferDraws = 1;
char AlarmChar = 7;
char SpeechEnabled = 0;

char BookDirectory[kDirectorySize] = ".";
char LogDirectory[kDirectorySize] = ".";
char TablebaseDirectoryList[kDirectorySize] = "./TB";
int NextLogNumber = 0;
char LogFileName[kGameFileNameSize] = "";
char GameFileName[kGameFileNameSize] = "";
int PersonalityLoading = 0;
pthread_attr_t WorkerThreadAttributes;
