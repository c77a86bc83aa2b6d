#include <pthread.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "control/game_state.h"
#include "control/input.h"
#include "control/loop_state.h"
#include "control/output.h"
#include "search/search_globals.h"
#include "search/smp.h"
#include "search/smp_profile.h"
#include "search/spin_lock.h"
#include "search/stop_flags.h"
#include "search/time_control.h"

static_assert(kMaxSearchThreads <= kMaxThreadSlots, "a record has one child pointer per thread");

namespace {

// Spins between two readings of the clock by a waiting main thread.
constexpr uint32_t kSpinsPerClockRead = 1024;

thread_local bool running_as_worker = false;
bool slots_ready = false;

// The main thread waiting at a split point of its own for its helpers: only
// it reads input and tests the clock inside the tree, and its helpers may be
// deep in root moves for a long time. So it keeps polling, about once a
// centisecond, as its node search would: a ponder hit, a command or the time
// limit is seen at once instead of when the helpers are done.
void PollInputAndClockWhileWaiting(SearchBlock* wait_block) {
  static uint32_t spins = 0;
  static uint32_t last_poll = 0;
  if (++spins % kSpinsPerClockRead != 0) return;
  // Once the search is abandoned the line that ended it waits for the game
  // loop in the command buffer: no further line may be read over it.
  if (SearchIsAbandoned(wait_block)) return;
  const uint32_t now = WallClockCentiseconds();
  if (now == last_poll) return;
  last_poll = now;
  if (InputDuringSearchHandler && InputIsPending()) InputDuringSearchHandler(wait_block->ply);
  if (SearchTimeIsUp(wait_block, 0)) RaiseTimeStop();
}

// Threads that never ran hold the end mark, so a split never posts work to
// them. Main thread only, before the first worker exists.
void PrepareWorkSlots() {
  if (slots_ready) return;
  SpinLockAcquire(&ThreadTableLock);
  for (int t = 1; t < kMaxSearchThreads; t++) SharedStore(ThreadWorkSlot[t], SlotEndMark());
  SpinLockRelease(&ThreadTableLock);
  slots_ready = true;
}

// Thread t's records: allocated when the thread is first started, and made
// ready (free, unlocked, no parent) each time it starts, before it runs.
bool PrepareThreadRecords(int t) {
  if (!SearchBlockTable[t]) {
    void* memory = malloc(sizeof(SearchBlock) * kBlocksPerThread);
    if (!memory) return false;
    SearchBlockTable[t] = static_cast<SearchBlock*>(memory);
  }
  SearchBlock* records = SearchBlockTable[t];
  memset(static_cast<void*>(records), 0, sizeof(SearchBlock) * kBlocksPerThread);
  for (int i = 0; i < kBlocksPerThread; i++) {
    records[i].in_use = 0;
    records[i].SplitPointLock = 0;
    records[i].thread_id = t;
    records[i].parent = SlotEndMark();
  }
  return true;
}

void WaitForRunningWorkers(int most, bool bounded) {
  const uint32_t start = SystemWallClockCentiseconds();
  while (SharedLoad(RunningWorkerCount) > most) {
    if (bounded && SystemWallClockCentiseconds() - start > 200) return;
    SpinPause();
  }
}

}  // namespace

bool CurrentThreadIsWorker() { return running_as_worker; }

void* WorkerThreadEntry(void* t) {
  running_as_worker = true;
  SmpProfileSetThread(static_cast<int>(reinterpret_cast<intptr_t>(t)));
  WorkerThreadIdleLoop(static_cast<int>(reinterpret_cast<intptr_t>(t)), nullptr);
  return nullptr;
}

void WorkerThreadIdleLoop(int t, SearchBlock* wait_block) {
  SearchBlock*& slot = ThreadWorkSlot[t];
  // The table lock is held at the top of each round: the merge of the work
  // just done and the return to idle are one hold, not two.
  SpinLockAcquire(&ThreadTableLock);
  for (;;) {
    // A new thread becomes idle here, ready for work, in one step.
    if (SharedLoad(slot) == SlotStartingMark()) SharedStore(slot, nullptr);
    SharedStore(IdleWorkerCount, SharedLoad(IdleWorkerCount) + 1);
    SpinLockRelease(&ThreadTableLock);

    // A split owner takes no end mark as work: it still has its own node
    // to finish.
    const uint64_t idle_since = SmpProfileStart();
    for (;;) {
      SearchBlock* const s = SharedLoad(slot);
      if (s && !(wait_block && s == SlotEndMark())) break;
      if (wait_block ? SharedLoad(wait_block->split_thread_count) == 0 : SharedLoad(WorkerQuitFlag) != 0) break;
      if (wait_block && t == 0) PollInputAndClockWhileWaiting(wait_block);
      SpinPause();
    }
    SmpProfileAdd(wait_block ? kProfileSplitWait : kProfileIdle, idle_since);

    SpinLockAcquire(&ThreadTableLock);
    if (wait_block && (!SharedLoad(slot) || SharedLoad(slot) == SlotEndMark()) &&
        SharedLoad(wait_block->split_thread_count) == 0)
      SharedStore(slot, wait_block);
    SharedStore(IdleWorkerCount, SharedLoad(IdleWorkerCount) - 1);
    SearchBlock* const work = SharedLoad(slot);
    // Only the outermost loop of a thread ends it: a split owner first waits
    // for its helpers, whatever the flags say, so each thread counts itself
    // out exactly once.
    if (!wait_block && (SharedLoad(WorkerQuitFlag) || !work || work == SlotEndMark())) {
      SharedStore(RunningWorkerCount, SharedLoad(RunningWorkerCount) - 1);
      SpinLockRelease(&ThreadTableLock);
      return;
    }
    SpinLockRelease(&ThreadTableLock);
    if (work == wait_block) return;
    if (work == SlotEndMark()) {  // the owner waits on
      SpinLockAcquire(&ThreadTableLock);
      continue;
    }

    const int v = SearchAtSplitPoint(work, work->alpha, work->beta, work->value, work->side, work->depth, work->ply);
    SpinLockAcquire(&ThreadTableLock);
    SearchBlock* const parent = work->parent;
    SpinLockAcquire(&parent->SplitPointLock);
    MergeChildSearchBlock(parent, work, v);
    SharedStore(parent->children[t], nullptr);
    SharedStore(parent->split_thread_count, SharedLoad(parent->split_thread_count) - 1);
    SpinLockRelease(&parent->SplitPointLock);
    SharedStore(slot, nullptr);
  }
}

void StartWorkerThreads() {
  const int threads = ThreadsInUse();
  if (threads < 2) return;
  PrepareWorkSlots();
  if (!SearchBlockTable[0]) {
    if (!PrepareThreadRecords(0)) {
      PrintMasked(kShowAlways, "ERROR.  no memory for the SMP blocks, parallel threads disabled.\n");
      MaxThreads = 1;
      return;
    }
  }
  if (SharedLoad(IdleWorkerCount) + 1 >= threads) return;
  for (int t = SharedLoad(RunningWorkerCount) + 1; t < threads; t++) {
    PrintMasked(kShowGeneral, "starting thread %d\n", t);
    if (!PrepareThreadRecords(t)) {
      PrintMasked(kShowAlways, "ERROR.  no memory for the SMP blocks of thread %d, using %d threads.\n", t, t);
      MaxThreads = t;
      return;
    }
    SpinLockAcquire(&ThreadTableLock);
    SharedStore(ThreadWorkSlot[t], SlotStartingMark());
    SharedStore(RunningWorkerCount, SharedLoad(RunningWorkerCount) + 1);
    SpinLockRelease(&ThreadTableLock);
    pthread_t id;
    const int error = pthread_create(&id, &WorkerThreadAttributes, WorkerThreadEntry,
                                     reinterpret_cast<void*>(static_cast<intptr_t>(t)));
    if (error) {
      SpinLockAcquire(&ThreadTableLock);
      SharedStore(ThreadWorkSlot[t], SlotEndMark());
      SharedStore(RunningWorkerCount, SharedLoad(RunningWorkerCount) - 1);
      SpinLockRelease(&ThreadTableLock);
      PrintMasked(kShowAlways, "ERROR.  unable to start thread %d (%s), using %d threads.\n", t, strerror(error), t);
      MaxThreads = t;
      return;
    }
  }
}

void EndAllWorkerThreads() {
  if (!slots_ready) return;
  SharedStore(WorkerQuitFlag, 1);
  WaitForRunningWorkers(0, false);
  SharedStore(WorkerQuitFlag, 0);
  SpinLockAcquire(&ThreadTableLock);
  SharedStore(IdleWorkerCount, 0);
  for (int t = 1; t < kMaxSearchThreads; t++) SharedStore(ThreadWorkSlot[t], SlotEndMark());
  SpinLockRelease(&ThreadTableLock);
}

void EndWorkerThreadsFrom(int threads) {
  if (!slots_ready) return;
  if (threads < 1) threads = 1;
  SpinLockAcquire(&ThreadTableLock);
  for (int t = threads; t < kMaxSearchThreads; t++) SharedStore(ThreadWorkSlot[t], SlotEndMark());
  SpinLockRelease(&ThreadTableLock);
  // The running workers are threads 1 to RunningWorkerCount.
  WaitForRunningWorkers(threads - 1, false);
}

void StopWorkersForExit() {
  SharedStore(AbandonSearchFlag, 1);
  SharedStore(WorkerQuitFlag, 1);
  const bool inside = CurrentThreadIsWorker() || SearchNestingDepth > 0;
  WaitForRunningWorkers(CurrentThreadIsWorker() ? 1 : 0, inside);
}
