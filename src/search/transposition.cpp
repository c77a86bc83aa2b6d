/*
 * Remembers search results by position in three-slot buckets, so that a later visit can reuse a
 * bound, an exact value or at least a move. A store fills slot 0 or a replace slot by age and
 * draft, and a probe looks in the same two places and refreshes the age of what it finds. The
 * bucket count, its logarithm and the index mask must change together with the table pointer.
 */
#include "search/transposition.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/make_move.h"
#include "board/score.h"
#include "control/output.h"
#include "eval/pawn_hash.h"
#include "search/root_moves.h"
#include "search/search_globals.h"
#include "search/search_settings.h"
#include "search/spin_lock.h"

namespace {

constexpr int kDefaultPawnHashEntries = 1 << 15;

inline uint64_t WithAge(uint64_t word, int age) {
  return (word & ~(uint64_t{7} << 61)) | (static_cast<uint64_t>(age & 7) << 61);
}

inline uint64_t WithMove(uint64_t word, int move) {
  return (word & ~(uint64_t{0x1fffff} << 32)) | (static_cast<uint64_t>(move & 0x1fffff) << 32);
}

inline void WriteSlot(TranspositionSlot& slot, uint64_t word, uint64_t key) {
  SharedStore(slot.word, word);
  SharedStore(slot.key, key);
}

// The cut-off tests shared by both slots; 0 when the entry decides nothing.
inline ProbeResult BoundResult(uint64_t word, int ply, int* alpha, int beta) {
  // Mate scores are stored independent of the ply: kMateBound + 10 stored at ply 5 becomes
  // kMateBound + 14, and a probe at ply 3 reads it as kMateBound + 12.
  const int value = ValueAtPly(SlotValue(word), ply);
  switch (SlotBound(word)) {
    case EXACT:
      *alpha = value;
      return SlotDraft(word) == kTablebaseDraft ? kProbeTablebase : kProbeExact;
    case UPPER:
      return value <= *alpha ? kProbeFailLow : kProbeNothing;
    case LOWER:
      return value >= beta ? kProbeFailHigh : kProbeNothing;
    default:
      return kProbeNothing;
  }
}

// This needs less draft than a cut-off: with depth 8 and a reduction of 3, an upper bound below
// beta from draft 4 already counts against a null move.
inline bool NullMoveUseless(uint64_t word, int depth, int beta) {
  const int bound = SlotBound(word);
  return (bound == UPPER || bound == EXACT) && SlotDraft(word) >= depth - NullMoveReduction - 1 &&
         SlotValue(word) < beta;
}

void WipeTranspositionSlots() {
  for (uint32_t b = 0; b < TranspositionBucketCount; b++)
    for (TranspositionSlot& slot : TranspositionTable[b].slots) slot = {kWipedSlotWord, 0};
}

}  // namespace

// A count of 1000 entries gives 9, for 512 entries. Fewer bytes than one entry still give 0, which
// stands for a single entry.
int HashTableSizeLog2(uint64_t bytes, uint64_t entry_size) {
  if (sizeof(size_t) < 8 && bytes > 0xffffffffull) bytes = 0xffffffffull;
  const int max_log2 = sizeof(size_t) < 8 ? 26 : 30;
  const uint64_t entries = bytes / entry_size;
  int log2 = 0;
  while (log2 < max_log2 && (uint64_t{2} << log2) <= entries) log2++;
  return log2;
}

ProbeResult ProbeTranspositionTable(SearchBlock* tree, int ply, int depth, int wtm, int* alpha, int beta) {
  // Cleared before any return, so a miss cannot leave an earlier node's move at this ply.
  tree->hash_move[ply] = 0;
  if (!TranspositionTable) return kProbeNothing;
  const uint64_t key = TranspositionKey(tree, wtm);
  TranspositionBucket& bucket = TranspositionBucketOf(key);
  const int age = SharedLoad(HashGeneration);
  ProbeResult result = kProbeNothing;

  TranspositionSlot& first = bucket.slots[0];
  if (SharedLoad(first.key) == key) {
    uint64_t word = SharedLoad(first.word);
    // A refreshed age lets a deep entry in slot 0 hold its place against shallower stores of this
    // generation.
    if (SlotAge(word) != age) SharedStore(first.word, word = WithAge(word, age));
    tree->hash_move[ply] = SlotMove(word);
    if (NullMoveUseless(word, depth, beta)) result = kProbeNullUseless;
    if (SlotDraft(word) >= depth) {
      const ProbeResult decided = BoundResult(word, ply, alpha, beta);
      if (decided) return decided;
    }
  }

  TranspositionSlot& other = bucket.slots[ReplaceSlotOf(key)];
  if (SharedLoad(other.key) != key) return result;
  uint64_t word = SharedLoad(other.word);
  if (SlotAge(word) != age) SharedStore(other.word, word = WithAge(word, age));
  if (tree->hash_move[ply] == 0) tree->hash_move[ply] = SlotMove(word);
  if (NullMoveUseless(word, depth, beta)) result = kProbeNullUseless;
  if (SlotDraft(word) < depth) return result;
  const ProbeResult decided = BoundResult(word, ply, alpha, beta);
  return decided ? decided : result;
}

void StoreTranspositionSlot(SearchBlock* tree, int ply, int depth, int wtm, int type, int value) {
  if (!TranspositionTable) return;
  if (value > kMateBound)
    value += ply - 1;
  else if (value < -kMateBound)
    value -= ply - 1;
  // The value field holds -65536..65535; a negative draft would read back as
  // an enormous one and cut off everywhere.
  if (value > 65535) value = 65535;
  if (value < -65536) value = -65536;
  if (depth < 0) depth = 0;
  int move = 0;
  // An exact node takes its move from its own variation if that reaches this ply, a fail high
  // takes the move just tried, and a fail low stores 0 because it proves no move best.
  if (type == EXACT) {
    if (tree->pv[ply].length >= ply) move = tree->pv[ply].moves[ply];
  } else if (type == LOWER) {
    move = tree->current_move[ply];
  }
  const int age = SharedLoad(HashGeneration);
  const uint64_t word = PackSlotWord(age, type, move, depth, value);
  const uint64_t key = TranspositionKey(tree, wtm);
  TranspositionBucket& bucket = TranspositionBucketOf(key);
  TranspositionSlot& first = bucket.slots[0];

  const uint64_t old_word = SharedLoad(first.word);
  // Only a deeper entry of the current age keeps slot 0: against draft 9, a new depth of 6 goes to
  // a replace slot, but a new depth of 9 takes slot 0.
  if (SlotAge(old_word) == age && SlotDraft(old_word) > depth) {
    WriteSlot(bucket.slots[ReplaceSlotOf(key)], word, key);
    return;
  }
  const uint64_t old_key = SharedLoad(first.key);
  // The displaced entry goes to the slot its own key selects, where a probe for it will look.
  if (old_key != key) WriteSlot(bucket.slots[ReplaceSlotOf(old_key)], old_word, old_key);
  WriteSlot(first, word, key);
}

void WipeHashTables() {
  HashGeneration = 0;
  if (!TranspositionTable) return;
  WipeTranspositionSlots();
  if (PawnHashTable) ClearPawnHashTable();
}

void EraseTranspositionScores() {
  if (!TranspositionTable) return;
  // Clears the value and bound type; 65536 then encodes value 0. With bound type 0 the entry
  // cannot cut off.
  constexpr uint64_t kScoreBits = 0x1ffffull | (uint64_t{3} << 59);
  for (uint32_t b = 0; b < TranspositionBucketCount; b++)
    for (TranspositionSlot& slot : TranspositionTable[b].slots) slot.word = (slot.word & ~kScoreBits) | 65536;
}

void InstallPrincipalVariation(SearchBlock* tree, int wtm) {
  int length = tree->pv[0].length;
  // Moves are made at plies 1..length; the records hold plies up to kMaxPly.
  if (length > kMaxPly - 1) length = kMaxPly - 1;
  int side = wtm;
  int ply = 1;
  for (; ply <= length; ply++) {
    tree->pv[ply] = tree->pv[ply - 1];
    const MoveCode move = tree->pv[ply].moves[ply];
    if (!IsLegalAtScratchPly(tree, ply, side, move)) {
      PrintMasked(kShowAlways, "ERROR, not installing bogus pv info at ply=%d\n", ply);
      PrintMasked(kShowAlways, "not installing from=%d  to=%d  piece=%d\n", MoveFrom(move), MoveTo(move),
                  MovePiece(move));
      PrintMasked(kShowAlways, "pathlen=%d\n", tree->pv[ply].length);
      break;
    }
    if (TranspositionTable) {
      // Taken before the move is made, since the entry belongs to the position the move is played
      // from. An existing entry keeps its score and draft, while a new one can only supply a move.
      const uint64_t key = TranspositionKey(tree, side);
      TranspositionBucket& bucket = TranspositionBucketOf(key);
      TranspositionSlot& first = bucket.slots[0];
      TranspositionSlot& other = bucket.slots[ReplaceSlotOf(key)];
      if (SharedLoad(first.key) == key && SlotAge(SharedLoad(first.word)) != 0)
        SharedStore(first.word, WithMove(SharedLoad(first.word), move));
      else if (SharedLoad(other.key) == key)
        SharedStore(other.word, WithMove(SharedLoad(other.word), move));
      else
        WriteSlot(other, PackSlotWord(HashGeneration, 0, move, 0, 0), key);
    }
    PlayMove(tree, ply, move, side);
    side = !side;
  }
  // Starts at the last move made, even after a break at an illegal one, and flips side first so
  // that each move is undone for the side that made it.
  for (ply--; ply >= 1; ply--) {
    side = !side;
    TakeBackMove(tree, ply, tree->pv[ply].moves[ply], side);
  }
}

int ResizeTranspositionTable(uint64_t bytes) {
  const int log2 = HashTableSizeLog2(bytes, sizeof(TranspositionBucket));
  const uint32_t count = uint32_t{1} << log2;
  auto* table = static_cast<TranspositionBucket*>(HashTableAllocator(size_t{count} * sizeof(TranspositionBucket)));
  if (!table) return 0;
  free(TranspositionTable);
  TranspositionTable = table;
  // If 100 buckets fit, count is 64, the logarithm 6 and the mask 63: key bits 0 to 5 choose the
  // bucket and bit 6 the replace slot.
  TranspositionBucketCount = count;
  TranspositionSizeLog2 = log2;
  TranspositionIndexMask = count - 1;
  WipeTranspositionSlots();
  return 1;
}

void AllocateHashTablesAtStartup() {
  bool failed = false;
  if (!TranspositionTable)
    failed |= !ResizeTranspositionTable((uint64_t{1} << TranspositionSizeLog2) * sizeof(TranspositionBucket));
  if (!PawnHashTable) failed |= !ResizePawnHashTable(uint64_t{kDefaultPawnHashEntries} * sizeof(PawnHashEntry));
  if (failed) {
    PrintMasked(kShowGeneral, "malloc() failed, not enough memory.\n");
    // One failed allocation gives up both tables, and the sizes are zeroed to match the null
    // pointer.
    free(TranspositionTable);
    TranspositionTable = nullptr;
    TranspositionBucketCount = 0;
    TranspositionSizeLog2 = 0;
    TranspositionIndexMask = 0;
    AllocatePawnHashTable(0);
  }
  WipeHashTables();
}
