/*
 * Splits the remaining moves of one node among idle threads and gathers their results.
 * SplitSearchAmongThreads fills a child record for each thread it takes, posts the records in the
 * work slots and enters the idle loop as owner of the split. Each thread then runs
 * SearchAtSplitPoint, drawing moves from the shared parent but searching them in its own record,
 * and the idle loop folds the outcome back through MergeChildSearchBlock. Locks nest in one order:
 * ThreadTableLock, then a parent's split lock, then its children's; RootBestLock comes last.
 */
#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/make_move.h"
#include "control/game_record.h"
#include "control/output.h"
#include "search/move_loop.h"
#include "search/move_picker.h"
#include "search/node_search.h"
#include "search/quiescence.h"
#include "search/root_moves.h"
#include "search/smp.h"
#include "search/smp_profile.h"
#include "search/spin_lock.h"
#include "search/stop_flags.h"

namespace {

// The first five shortages are reported; from the sixth on they are only counted.
constexpr int kShortageMessages = 5;

int block_shortages = 0;  // under ThreadTableLock
// Records taken and not yet merged, kept as they change rather than counted
// by a walk over every thread's records under the table lock at each split.
int records_in_use = 0;  // under ThreadTableLock

// The caller must hold ThreadTableLock until it has set in_use, or two splits could pick the same
// record. Null means that the thread has no records yet or that all 64 are taken.
SearchBlock* FreeRecordOf(int t) {
  SearchBlock* records = SearchBlockTable[t];
  if (!records) return nullptr;
  for (int i = 0; i < kBlocksPerThread; i++)
    if (!SharedLoad(records[i].in_use)) return &records[i];
  return nullptr;
}

// The root entry of move, by move: entries move while a root split runs.
RootMoveEntry* RootEntryOf(MoveCode move) {
  for (int i = 0; i < RootMoveCount; i++)
    if (SharedLoad(RootMoveTable[i].move) == move) return &RootMoveTable[i];
  return nullptr;
}

// A pointer into from's move list, moved to the same place in to's list.
MoveCode* IntoOwnList(MoveCode* p, const SearchBlock* from, SearchBlock* to) {
  // The offset is what carries over: a pointer 12 moves into from's list becomes one 12 moves into
  // to's list. The position just past the end is accepted too, and a pointer outside the list,
  // null included, gives the start of to's list.
  if (p >= from->move_list && p <= from->move_list + kMoveListSize) return to->move_list + (p - from->move_list);
  return to->move_list;
}

// Only a null slot is idle; a posted record, the end mark and the starting mark all count as busy.
bool AnyThreadIdle(int threads) {
  for (int t = 0; t < threads; t++)
    if (SharedLoad(ThreadWorkSlot[t]) == nullptr) return true;
  return false;
}

}  // namespace

// Copies just the parts of parent that a search from its ply needs, not the whole record. Thread
// t's own records are tried first, then those of any thread in use, so a record's place in the
// table does not tell who works in it; the split sets thread_id afterwards.
SearchBlock* AcquireSearchBlock(SearchBlock* parent, int t) {
  SearchBlock* child = FreeRecordOf(t);
  if (!child) {
    block_shortages++;
    if (block_shortages <= kShortageMessages)
      PrintMasked(kShowGeneral, "WARNING.  optimal SMP block cannot be allocated, thread %d\n", t);
    const int threads = ThreadsInUse();
    for (int other = 0; other < threads && !child; other++) child = FreeRecordOf(other);
    if (!child) {
      if (block_shortages <= kShortageMessages) PrintMasked(kShowGeneral, "ERROR.  no SMP block can be allocated\n");
      return nullptr;
    }
  }
  if (records_in_use > MaxBlocksInUse) MaxBlocksInUse = records_in_use;
  records_in_use++;

  SharedStore(child->in_use, 1);
  SharedStore(child->stop, 0);
  SharedStore(child->split_thread_count, 0);
  // Only threads below the count are ever given a child pointer.
  const int threads = ThreadsInUse();
  for (int i = 0; i < threads; i++) SharedStore(child->children[i], nullptr);
  const int p = parent->ply;
  child->position = parent->position;
  child->pv[p - 1] = parent->pv[p - 1];
  child->pv[p] = parent->pv[p];
  child->next_status[p] = parent->next_status[p];
  child->next_status[p].next = IntoOwnList(parent->next_status[p].next, parent, child);
  child->save_hash_key[p] = parent->save_hash_key[p];
  child->save_pawn_hash_key[p] = parent->save_pawn_hash_key[p];
  for (int side = 0; side < 2; side++) {
    const int n = parent->rep_index[side];
    child->rep_index[side] = n;
    // Only the first n entries are in use, so the rest of the child's list may hold leftovers from
    // an earlier split.
    if (n > 0) memcpy(child->rep_list[side], parent->rep_list[side], static_cast<size_t>(n) * sizeof(uint64_t));
  }
  child->hash_move[p] = parent->hash_move[p];
  for (int i = 0; i <= p + 1; i++) {
    child->ply_state[i] = parent->ply_state[i];
    child->current_move[i] = parent->current_move[i];
    child->in_check[i] = parent->in_check[i];
    child->picked_phase[i] = parent->picked_phase[i];
  }
  for (int i = 1; i < kPlyCount; i++) child->killers[i] = parent->killers[i];
  child->alpha = parent->alpha;
  child->beta = parent->beta;
  child->value = parent->value;
  child->side = parent->side;
  child->depth = parent->depth;
  child->ply = parent->ply;
  memcpy(child->root_move_text, parent->root_move_text, sizeof(child->root_move_text));
  memcpy(child->root_move_count_text, parent->root_move_count_text, sizeof(child->root_move_count_text));
  // The child's moves below the split start in its own list.
  child->last[p - 1] = child->move_list;
  child->last[p] = child->move_list;
  // Counters start at zero because the merge adds them to the parent's: anything left over would
  // be counted again.
  SharedStore(child->nodes_searched, uint64_t{0});
  child->FailHighCount = child->FailHighFirstCount = child->EvaluationCount = 0;
  child->EgtbProbeCount = child->EgtbHitCount = child->CheckExtensionCount = 0;
  child->QuiescenceCheckCount = child->ReduceCandidateCount = child->ReductionCount = 0;
  child->split_value = 0;
  return child;
}

int SplitSearchAmongThreads(SearchBlock* block) {
  const int threads = ThreadsInUse();
  // IdleWorkerCount still counts a thread that has been given work but has
  // not yet picked it up, so many nodes come here with nobody idle: a look at
  // the slots first keeps them off the table lock. The look under the lock
  // decides.
  if (!AnyThreadIdle(threads)) return 0;
  SpinLockAcquire(&ThreadTableLock);
  // Stopping a split also happens under ThreadTableLock, so a child is either already linked when
  // the stop walks the tree, or never made because the stop is seen here.
  if (!AnyThreadIdle(threads) || RecordIsStopped(block)) {
    SpinLockRelease(&ThreadTableLock);
    return 0;
  }
  SplitCount++;
  const int owner = block->thread_id;
  // The owner joins the idle threads and can receive a child like the others. If lower-numbered
  // threads fill the group first, it gets none, and its empty slot lets another split give it work
  // while it waits.
  SharedStore(ThreadWorkSlot[owner], nullptr);
  SharedStore(block->split_thread_count, 0);
  const int group = SharedLoad(SmpGroupSize);
  int taken = 0;
  for (int t = 0; t < threads; t++) {
    SharedStore(block->children[t], nullptr);
    if (taken >= group || SharedLoad(ThreadWorkSlot[t]) != nullptr) continue;
    SearchBlock* child = AcquireSearchBlock(block, t);
    if (!child) continue;
    child->thread_id = t;
    child->parent = block;
    SharedStore(block->children[t], child);
    SharedStore(block->split_thread_count, SharedLoad(block->split_thread_count) + 1);
    taken++;
  }
  // Starting from alpha means that a child which improved nothing, and so returns alpha, never
  // replaces the result.
  block->split_value = block->alpha;
  if (taken == 0) {
    // With no child made, the owner's slot must stop looking idle before the caller goes on with
    // the node alone.
    SharedStore(ThreadWorkSlot[owner], block);
    SpinLockRelease(&ThreadTableLock);
    return 0;
  }
  // A thread polls its slot without a lock but takes ThreadTableLock before using the record. None
  // starts until the release below, when every child is linked and the thread count is final.
  for (int t = 0; t < threads; t++) {
    SearchBlock* child = SharedLoad(block->children[t]);
    if (child) SharedStore(ThreadWorkSlot[t], child);
  }
  SpinLockRelease(&ThreadTableLock);
  // The idle loop takes ThreadTableLock itself, so it must be free here. The loop returns once
  // split_thread_count is zero and has by then put block back in the owner's slot.
  WorkerThreadIdleLoop(owner, block);
  return 1;
}

// Every thread of the split, the owner included, runs this loop until the parent has no moves
// left. Here alpha is the thread's own: a better value found by a sibling does not raise it.
int SearchAtSplitPoint(SearchBlock* block, int alpha, int beta, int /*value*/, int wtm, int depth, int ply) {
  SearchBlock* const parent = block->parent;
  const int in_check = block->in_check[ply];
  MoveCode working = 0;
  for (;;) {
    SpinLockAcquire(&parent->SplitPointLock);
    int phase;
    if (ply == 1) {
      // Every change of the root list during a root split is made under
      // RootBestLock.
      SpinLockAcquire(&RootBestLock);
      phase = PickNextRootMove(parent, block, wtm);
      block->root_move_index = parent->root_move_index;
      SpinLockRelease(&RootBestLock);
    } else {
      phase = in_check ? PickNextEvasionByPhase(parent, ply, wtm) : PickNextMoveByPhase(parent, ply, wtm);
    }
    // Read before the lock is released, since the next thread to pick overwrites the parent's
    // current move.
    const MoveCode move = parent->current_move[ply];
    SpinLockRelease(&parent->SplitPointLock);
    if (!phase) break;

    block->picked_phase[ply] = static_cast<uint8_t>(phase);
    block->current_move[ply] = move;
    PlayMove(block, ply, move, wtm);
    // A move that leaves the mover's own king in check is illegal; it is dropped before working is
    // set, so it never counts as cut off.
    if (KingInCheck(block, wtm)) {
      TakeBackMove(block, ply, move, wtm);
      continue;
    }
    working = move;
    const uint64_t nodes_before = block->nodes_searched;
    const int ext = DecideExtensionOrReduction(block, wtm, ply, depth);
    const int v = SearchMadeMove(block, alpha, beta, wtm, depth, ply, ext, false, ReSearchRule::kReducedOrRazored);
    // The value of an interrupted search means nothing, so it is dropped, while working keeps the
    // move for the check after the loop.
    if (SearchIsAbandoned(block)) {
      TakeBackMove(block, ply, move, wtm);
      break;
    }
    if (ply == 1) {
      SpinLockAcquire(&RootBestLock);
      // The record's counter runs on over all moves it searches here, so the difference belongs to
      // this move: 5000 before and 12500 after give 7500.
      if (RootMoveEntry* entry = RootEntryOf(move)) SharedStore(entry->nodes, block->nodes_searched - nodes_before);
      // A sibling may have done better meanwhile. With alpha 20, v 35 and IterationValue already
      // 50, the root best stays, though this thread's alpha still rises to 35.
      if (v > alpha && v > SharedLoad(IterationValue)) {
        AcceptNewRootBest(block, v, beta);
        SharedStore(IterationValue, v);
      }
      SpinLockRelease(&RootBestLock);
    }
    if (v > alpha) {
      alpha = v;
      if (v >= beta) {
        TakeBackMove(block, ply, move, wtm);
        SpinLockAcquire(&ThreadTableLock);
        SplitAbortCount++;
        SpinLockAcquire(&parent->SplitPointLock);
        // If this record is already stopped, another thread's cutoff has ended this work and there
        // is nothing more to stop.
        if (!RecordIsStopped(block)) {
          const int threads = ThreadsInUse();
          for (int t = 0; t < threads; t++) {
            SearchBlock* sibling = SharedLoad(parent->children[t]);
            // The record that failed high is left unstopped, because the merge ignores the value
            // of a stopped one.
            if (sibling && sibling != block) StopSearchBlockTree(sibling);
          }
        }
        SpinLockRelease(&parent->SplitPointLock);
        SpinLockRelease(&ThreadTableLock);
        return v;
      }
    }
    TakeBackMove(block, ply, move, wtm);
    working = 0;
  }
  // A root move cut off by a stop goes back to the list for a later pass.
  if (ply == 1 && working && RecordIsStopped(block)) {
    SpinLockAcquire(&RootBestLock);
    // Only the searched bit goes: a status of 320 (kRootSearched and kRootBigSubtree) becomes 64.
    if (RootMoveEntry* entry = RootEntryOf(working))
      SharedStore(entry->status, SharedLoad(entry->status) & ~kRootSearched);
    SpinLockRelease(&RootBestLock);
  }
  return alpha;
}

void MergeChildSearchBlock(SearchBlock* parent, SearchBlock* child, int value) {
  const int p = parent->ply;
  // Counted once, at the top of a stopped subtree (its stopped children's
  // nodes have been merged into it).
  if (RecordIsStopped(child) && !RecordIsStopped(parent))
    SmpProfileAddThrownAway(child->thread_id, SharedLoad(child->nodes_searched));
  // Children finish in any order, so the best value wins, not the last: from 20, results of 35, 50
  // and 40 leave 50. A child that searched no node or was stopped has no result to offer, but its
  // counts are still added below.
  if (SharedLoad(child->nodes_searched) > 0 && !RecordIsStopped(child) && value > parent->split_value) {
    parent->pv[p] = child->pv[p];
    parent->split_value = value;
    for (int i = 1; i < kPlyCount; i++) parent->killers[i] = child->killers[i];
  }
  SharedStore(parent->nodes_searched, SharedLoad(parent->nodes_searched) + SharedLoad(child->nodes_searched));
  parent->FailHighCount += child->FailHighCount;
  parent->FailHighFirstCount += child->FailHighFirstCount;
  parent->EvaluationCount += child->EvaluationCount;
  parent->EgtbProbeCount += child->EgtbProbeCount;
  parent->EgtbHitCount += child->EgtbHitCount;
  parent->CheckExtensionCount += child->CheckExtensionCount;
  parent->QuiescenceCheckCount += child->QuiescenceCheckCount;
  parent->ReduceCandidateCount += child->ReduceCandidateCount;
  parent->ReductionCount += child->ReductionCount;
  // The record can be reused as soon as ThreadTableLock is released, so the caller reads child's
  // parent before merging.
  SharedStore(child->in_use, 0);
  records_in_use--;
}

// Called with ThreadTableLock held, which keeps children from being added or merged during the
// walk. Each lock is held while descending, parent before child.
void StopSearchBlockTree(SearchBlock* block) {
  SpinLockAcquire(&block->SplitPointLock);
  SharedStore(block->stop, 1);
  const int threads = ThreadsInUse();
  for (int t = 0; t < threads; t++) {
    SearchBlock* child = SharedLoad(block->children[t]);
    if (child) StopSearchBlockTree(child);
  }
  SpinLockRelease(&block->SplitPointLock);
}

// A merged record is free and its nodes are already in its parent, so adding up the records in use
// counts them once. No lock is taken, so the sum is approximate while threads work.
uint64_t NodesOfRecordsInUse() {
  uint64_t nodes = SharedLoad(block0->nodes_searched);
  const int threads = ThreadsInUse();
  for (int t = 0; t < threads; t++) {
    const SearchBlock* records = SearchBlockTable[t];
    if (!records) continue;
    for (int i = 0; i < kBlocksPerThread; i++)
      if (SharedLoad(records[i].in_use)) nodes += SharedLoad(records[i].nodes_searched);
  }
  return nodes;
}

void PrintSplitTree(SearchBlock* block, int start_ply, int indent, int last_ply) {
  char text[2048];
  size_t used = 0;
  auto add = [&](const char* format, auto... args) {
    if (used + 1 < sizeof(text))
      used += static_cast<size_t>(snprintf(text + used, sizeof(text) - used, format, args...));
    // snprintf returns the length it wanted, not what fitted: at 2040, a piece of 12 characters
    // would give 2052, so used is held at 2047, the terminator's place.
    if (used >= sizeof(text)) used = sizeof(text) - 1;
  };
  if (last_ply > kMaxPly) last_ply = kMaxPly;
  const int working = SharedLoad(block->split_thread_count);
  const int split_ply = SharedLoad(block->ply);
  int child_indent = indent;
  bool stopped = false;
  if (start_ply == 1) {
    SpinLockAcquire(&RootBestLock);
    // With 35 root moves of which 12 are searched, the line begins "1:23/35".
    int left = 0;
    for (int i = 0; i < RootMoveCount; i++)
      if (!(SharedLoad(RootMoveTable[i].status) & kRootSearched)) left++;
    SpinLockRelease(&RootBestLock);
    add("%d:%d/%d  ", 1, left, RootMoveCount);
    if (working > 0 && split_ply == 1) {
      child_indent = static_cast<int>(used);
      stopped = true;
    }
  } else {
    // The label below is six characters wide for thread numbers under 100, so an indent of 20
    // takes 14 spaces.
    for (int i = 6; i < indent && used + 1 < sizeof(text); i++) text[used++] = ' ';
    text[used] = 0;
    add("[p%2d] ", block->thread_id);
  }
  for (int p = start_ply > 2 ? start_ply : 2; !stopped && p <= last_ply; p++) {
    // Other threads change these lists as this runs: each word is read once.
    MoveCode* const begin = SharedLoad(block->last[p - 1]);
    MoveCode* const end = SharedLoad(block->last[p]);
    int length = 0, left = 0;
    // The two pointers are read at different moments and may not belong together; a pair that
    // cannot bound one list is shown as 0/0.
    if (begin && end && end >= begin && end - begin <= kMoveListSize) {
      length = static_cast<int>(end - begin);
      for (MoveCode* m = begin; m < end; m++) left += SharedLoad(*m) != 0 ? 1 : 0;
    }
    add("%d:%d/%d  ", p, left, length);
    if (p % 8 == 0) add("%s", "\n");
    if (working > 0 && p == split_ply) {
      child_indent = static_cast<int>(used);
      break;
    }
    // A child's line shows just the first ply below the split.
    if (start_ply > 1) break;
  }
  printf("%s\n", text);
  if (start_ply == 1 && working > 0) {
    // Keeps the children from being merged and reused while they are printed. The nested calls
    // start at ply 2 or deeper, so they neither descend further nor take this lock again, which
    // would spin forever.
    SpinLockAcquire(&ThreadTableLock);
    const int threads = ThreadsInUse();
    for (int t = 0; t < threads; t++) {
      SearchBlock* child = SharedLoad(block->children[t]);
      if (child) PrintSplitTree(child, split_ply + 1, child_indent, last_ply);
    }
    SpinLockRelease(&ThreadTableLock);
  }
  fflush(stdout);
}
