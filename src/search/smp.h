// The parallel search: worker threads and their life cycle, split points
// shared by a group of threads, and the display of the split tree.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "search/search_globals.h"

// Work slot values besides null (idle) and a record: the thread must end
// (or does not exist), and the thread is created but not yet waiting.
inline SearchBlock* SlotEndMark() { return reinterpret_cast<SearchBlock*>(~uintptr_t{0}); }
inline SearchBlock* SlotStartingMark() { return reinterpret_cast<SearchBlock*>(uintptr_t{1}); }

// ---- Worker threads ----

// Threads the search uses, the main thread included: MaxThreads within 1 and
// the table size.
inline int ThreadsInUse() {
  if (MaxThreads < 1) return 1;
  return MaxThreads > kMaxSearchThreads ? kMaxSearchThreads : MaxThreads;
}

// Start routine of worker thread t (t passed as the pointer value).
void* WorkerThreadEntry(void* t);

// Waits for work and searches it; wait_block is null for a plain worker and
// the split record for the thread that made that split (it then returns once
// every thread of the split has finished).
void WorkerThreadIdleLoop(int t, SearchBlock* wait_block);

// Driver, before the first iteration: creates the workers up to MaxThreads
// that are not running. A thread whose records or creation fail lowers
// MaxThreads to the threads that exist, with a message.
void StartWorkerThreads();

// Ends every worker and waits until none runs (new game, nice mode, exit).
void EndAllWorkerThreads();

// Ends the workers numbered threads and above and waits for them (smpmt).
void EndWorkerThreadsFrom(int threads);

// Exit path: raises the flags and waits for the workers. From inside a
// search or a worker the wait is bounded: a thread that will never return to
// its search cannot let the others finish theirs.
void StopWorkersForExit();

// True on a worker thread.
bool CurrentThreadIsWorker();

// ---- Split points ----

// The node (tree's split arguments stored) shares its remaining moves with
// idle threads: 1 when it did (the result in tree->split_value), else 0.
int SplitSearchAmongThreads(SearchBlock* block);

// A free record of thread t filled from parent for its split, or null.
// Called under ThreadTableLock.
SearchBlock* AcquireSearchBlock(SearchBlock* parent, int t);

// Searches moves of block's parent's split node in block; returns the best
// value found by this thread (at least alpha).
int SearchAtSplitPoint(SearchBlock* block, int alpha, int beta, int value, int wtm, int depth, int ply);

// Folds child's result and counts into parent and frees child. Called under
// ThreadTableLock and parent's split lock.
void MergeChildSearchBlock(SearchBlock* parent, SearchBlock* child, int value);

// Raises the stop flag of block and of every record working below it.
void StopSearchBlockTree(SearchBlock* block);

// The in-search status display of the split tree below block.
void PrintSplitTree(SearchBlock* block, int start_ply, int indent, int last_ply);

// Nodes of block 0 and of every other record in use.
uint64_t NodesOfRecordsInUse();
