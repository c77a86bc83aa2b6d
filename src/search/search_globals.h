// Search state read by other subsystems.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "search/cache_line.h"

// Draw score of each side for the current search (index 0 Black, 1 White).
extern int32_t DrawScoreBySide[2];

// Side to move at the root of the running (or last) search.
extern int RootSideToMove;

// ---- Search driver and root move list ----

// One root move. Status bits below; the fail bits are kept on entry 0.
struct RootMoveEntry {
  uint64_t nodes;  // nodes below this move in the current iteration
  int32_t move;
  int32_t status;
};
constexpr int kRootFailLow1 = 1, kRootFailLow2 = 2, kRootFailLow3 = 4;
constexpr int kRootFailHigh1 = 8, kRootFailHigh2 = 16, kRootFailHigh3 = 32;
constexpr int kRootFailLowBits = 7, kRootFailHighBits = 56;
constexpr int kRootBigSubtree = 64;
constexpr int kRootLate = 128;
constexpr int kRootSearched = 256;
constexpr int kMaxRootMoves = 256;
constexpr int kRootMoveTableRoom = 272;

extern RootMoveEntry RootMoveTable[kRootMoveTableRoom];
extern int RootMoveCount;
extern int32_t RootMoveRestriction;  // when not 0 the only root move handed out
extern int EasyMoveFlag;
extern int RootTablebaseDraw;
extern int RootTablebaseUnconfirmed;

extern int CurrentIteration;  // 1..61
extern int RootWindowLow, RootWindowHigh;
extern int IterationValue;           // alpha of the running pass
extern int CompletedIterationValue;  // the value the driver returns
extern int PreviousSearchValue;      // centre of the first window (game loop)
extern int LastMoveFromBook;
extern int BestMoveChangeIteration;
extern int EgtbSearchPieceLimit;
extern int NoiseReachedLatch;

// Plain shared words (SharedLoad/SharedStore): every thread polls them, any
// thread may raise them.
extern int32_t StopForTimeCount;
extern int32_t AbandonSearchFlag;

// Clock readings and spans in centiseconds (32-bit unsigned clock).
extern uint32_t SearchStartTime;
extern uint32_t DisplayStartTime;  // all times in the search output count from here
extern uint32_t LastReportTime;
extern uint32_t StatisticsStartTime;
extern uint32_t SearchElapsedTime;
extern uint32_t SearchEndTime;
extern int MeasuredNodesPerSecond;
extern int TimeCheckInterval;  // main-thread nodes between clock and input checks
// Written at every main-thread node, so kept off the lines other threads read.
extern CacheLineOwned<int> TimeCheckCountdown;
extern int SplitCount, SplitAbortCount, MaxBlocksInUse;

// The last variation text, for the chess-server reports.
constexpr int kKibitzTextSize = 512;
extern char KibitzText[kKibitzTextSize];

// Consecutive iterations whose best move satisfied the test-suite solution.
extern int TestSolvedIterations;

// Threads: the count in use (main thread included) and the idle helpers.
extern int MaxThreads;
extern int32_t IdleWorkerCount;  // shared word
// Raised to make worker threads end; the count of those still running.
extern int32_t WorkerQuitFlag;      // shared word
extern int32_t RunningWorkerCount;  // shared word

// Most search threads, the main thread included. The 32-bit build keeps the
// 64 records of every thread within its address space.
constexpr int kMaxSearchThreads = sizeof(void*) >= 8 ? 1024 : 64;
constexpr int kBlocksPerThread = 64;

struct SearchBlock;
// Work slot of each thread (shared words, changed under ThreadTableLock):
// null idle, a record to search, or the end mark of the thread table.
extern SearchBlock* ThreadWorkSlot[kMaxSearchThreads];
// The 64 split records of each thread, null until the thread first starts.
extern SearchBlock* SearchBlockTable[kMaxSearchThreads];
// Shared words: the smp commands change them while a search runs (pondering,
// analysis) and every search thread reads them.
extern int32_t SmpMinimumDepth;  // percent of the remaining depth, default 40
extern int32_t SmpGroupSize;     // most threads at one split point, default 4
extern int32_t SmpNiceMode;      // end the workers after a search when not pondering
extern int32_t SmpSplitAtRoot;   // root moves may be shared too
// The values the search can use.
constexpr int kSmpMinimumDepthLowest = 0;
constexpr int kSmpMinimumDepthHighest = 100;
constexpr int kSmpGroupSizeLowest = 1;
// Main thread: searches running now (the book nests one in another), and an
// end command that arrived during one, carried out once it has unwound.
extern int SearchNestingDepth;
extern int EndRequestedDuringSearch;

// ---- Hash tables, time limits and locks ----

struct TranspositionBucket;

// No table exists while TranspositionTable is null (a failed allocation also
// zeroes the count, logarithm and mask). The count, logarithm and mask hold
// the size in force even before start-up allocates it.
extern TranspositionBucket* TranspositionTable;
extern uint32_t TranspositionBucketCount;  // power of two, default 65536
extern int32_t TranspositionSizeLog2;      // default 16
extern uint32_t TranspositionIndexMask;
extern int32_t HashGeneration;  // 0..7, the age stamped into entries

// Set by AllotSearchTime; centiseconds.
extern int32_t SearchAbsoluteTimeLimit;
// Elapsed centiseconds after which the next status line is due.
extern uint32_t NextStatusLineTime;

// Memory for the hash tables (AllocateHashMemory, released by free); tests
// substitute a failing one.
extern void* (*HashTableAllocator)(size_t bytes);
// Tables of 2 MB or more start on a 2 MB boundary and ask for huge pages: the
// search probes them at random, and with small pages nearly every probe also
// misses the address-translation cache.
void* AllocateHashMemory(size_t bytes);

// The clock reader behind WallClockCentiseconds; tests substitute their own.
extern uint32_t (*WallClockReader)();

// Global spin locks (0 free, 1 held). Each has a cache line to itself: an
// exchange on a lock would otherwise evict the table pointers and limits that
// every thread reads at every node.
extern int32_t& ThreadTableLock;
extern int32_t& ConsoleOutputLock;
extern int32_t& RootBestLock;

// ---- Node search ----

// The in-search input handler of the game control (HandleInputDuringSearch),
// called by the main thread's node search when input is pending; null until
// the game control installs it, and the input then waits for the game loop.
extern void (*InputDuringSearchHandler)(int ply);
