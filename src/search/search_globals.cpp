/*
 * Defines the state shared by the search, its clock, the worker threads and the transposition
 * table, with the values it has before anything is set up. It also supplies the default hash
 * allocator and the lock words. The allocator and the clock are reached through function pointers,
 * so either can be exchanged without touching the callers.
 */
#include "search/search_globals.h"

#include <sys/mman.h>

#include <cstdlib>

#include "board/score.h"
#include "search/time_control.h"

int32_t DrawScoreBySide[2] = {0, 0};
int RootSideToMove = 1;

RootMoveEntry RootMoveTable[kRootMoveTableRoom];
int RootMoveCount = 0;
int32_t RootMoveRestriction = 0;
int EasyMoveFlag = 0;
int RootTablebaseDraw = 0;
int RootTablebaseUnconfirmed = 0;

int CurrentIteration = 1;
int RootWindowLow = -kRootWindowOpen, RootWindowHigh = kRootWindowOpen;
int IterationValue = 0;
int CompletedIterationValue = 0;
int PreviousSearchValue = 0;
int LastMoveFromBook = 0;
int BestMoveChangeIteration = 0;
int EgtbSearchPieceLimit = 0;
int NoiseReachedLatch = 0;

int32_t StopForTimeCount = 0;
int32_t AbandonSearchFlag = 0;

uint32_t SearchStartTime = 0;
uint32_t DisplayStartTime = 0;
uint32_t LastReportTime = 0;
uint32_t StatisticsStartTime = 0;
uint32_t SearchElapsedTime = 0;
uint32_t SearchEndTime = 0;
int MeasuredNodesPerSecond = 1000000;
int TimeCheckInterval = 1000000;
CacheLineOwned<int> TimeCheckCountdown{1000000};
int SplitCount = 0, SplitAbortCount = 0, MaxBlocksInUse = 0;

char KibitzText[kKibitzTextSize] = "n/a";

int TestSolvedIterations = 0;

int MaxThreads = 0;
int32_t IdleWorkerCount = 0;
int32_t WorkerQuitFlag = 0;
int32_t RunningWorkerCount = 0;
SearchBlock* ThreadWorkSlot[kMaxSearchThreads];
SearchBlock* SearchBlockTable[kMaxSearchThreads];
int32_t SmpMinimumDepth = 40;
int32_t SmpGroupSize = 4;
int32_t SmpNiceMode = 1;
int32_t SmpSplitAtRoot = 1;
int SearchNestingDepth = 0;
int EndRequestedDuringSearch = 0;

TranspositionBucket* TranspositionTable = nullptr;
// Count, log2 and mask describe one size and must change together: 65536 is 2 to the 16th, and the
// mask is one less. The table pointer is still null at this point.
uint32_t TranspositionBucketCount = 65536;
int32_t TranspositionSizeLog2 = 16;
uint32_t TranspositionIndexMask = 65535;
int32_t HashGeneration = 0;

int32_t SearchAbsoluteTimeLimit = 0;
uint32_t NextStatusLineTime = 1500;

void* AllocateHashMemory(size_t bytes) {
  constexpr size_t kHugePage = size_t{2} << 20;
  if (bytes < kHugePage) return malloc(bytes);
  // aligned_alloc wants a size that is a multiple of the alignment, so 3 MB becomes 4 MB. A result
  // below the request means the addition wrapped around. Memory from either path can be released
  // with free.
  const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  if (rounded < bytes) return nullptr;
  void* memory = aligned_alloc(kHugePage, rounded);
#ifdef MADV_HUGEPAGE
  // Only advice: without huge pages the table works the same, only slower.
  if (memory) madvise(memory, rounded, MADV_HUGEPAGE);
#endif
  return memory;
}

void* (*HashTableAllocator)(size_t bytes) = AllocateHashMemory;
uint32_t (*WallClockReader)() = SystemWallClockCentiseconds;

namespace {
// Each lock has a wrapper of its own, and the references below bind to the value inside, so users
// see a plain int32_t. All start at 0.
CacheLineOwned<int32_t> thread_table_line{0}, console_output_line{0}, root_best_line{0};
}  // namespace

int32_t& ThreadTableLock = thread_table_line.value;
int32_t& ConsoleOutputLock = console_output_line.value;
int32_t& RootBestLock = root_best_line.value;

void (*InputDuringSearchHandler)(int ply) = nullptr;
