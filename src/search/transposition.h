// The transposition table: probe and store rules of the node search, the
// clearing operations, the principal-variation installation and the `hash`
// and `hashp` commands that size the two hash tables.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/score.h"
#include "search/search_globals.h"

struct SearchBlock;

// word: value + 65536 (bits 0-16), draft (17-31), move (32-52), unused
// (53-58), bound type (59-60), age (61-63). key: hash_key for White to move,
// its complement for Black.
struct TranspositionSlot {
  uint64_t word;
  uint64_t key;
};

// Slot 0 prefers depth; slots 1 and 2 are always replaced, chosen by the key
// bit just above the bucket index.
struct TranspositionBucket {
  TranspositionSlot slots[3];
};
static_assert(sizeof(TranspositionBucket) == 48, "a bucket is 48 bytes");

// The table's key of the position on the board with wtm to move.
inline uint64_t TranspositionKey(const SearchBlock* tree, int wtm) {
  return wtm ? tree->position.hash_key : ~tree->position.hash_key;
}

inline TranspositionBucket& TranspositionBucketOf(uint64_t key) {
  return TranspositionTable[static_cast<uint32_t>(key) & TranspositionIndexMask];
}

// The always-replace slot of a key: the first key bit above the bucket index.
inline int ReplaceSlotOf(uint64_t key) { return 1 + static_cast<int>((key >> TranspositionSizeLog2) & 1); }

// Undoes the ply adjustment of a stored mate score.
inline int ValueAtPly(int stored, int ply) {
  if (stored > kMateBound) return stored - ply + 1;
  if (stored < -kMateBound) return stored + ply - 1;
  return stored;
}

// Bound types.
enum Bound : int {
  LOWER = 1,  // fail high: the value is a lower bound
  UPPER = 2,  // fail low: the value is an upper bound
  EXACT = 3,
};

constexpr int kTablebaseDraft = 256;
constexpr uint64_t kWipedSlotWord = uint64_t{7} << 61;

// Field access on a slot word.
constexpr int SlotValue(uint64_t word) { return static_cast<int>(word & 0x1ffff) - 65536; }
constexpr int SlotDraft(uint64_t word) { return static_cast<int>((word >> 17) & 0x7fff); }
constexpr int SlotMove(uint64_t word) { return static_cast<int>((word >> 32) & 0x1fffff); }
constexpr int SlotBound(uint64_t word) { return static_cast<int>((word >> 59) & 3); }
constexpr int SlotAge(uint64_t word) { return static_cast<int>(word >> 61); }
constexpr uint64_t PackSlotWord(int age, int bound, int move, int draft, int value) {
  return (static_cast<uint64_t>(age & 7) << 61) | (static_cast<uint64_t>(bound & 3) << 59) |
         (static_cast<uint64_t>(move & 0x1fffff) << 32) | (static_cast<uint64_t>(draft & 0x7fff) << 17) |
         static_cast<uint64_t>((value + 65536) & 0x1ffff);
}

// What a probe found.
enum ProbeResult : int {
  kProbeNothing = 0,
  kProbeFailHigh = 1,     // return beta
  kProbeFailLow = 2,      // return alpha
  kProbeExact = 3,        // alpha holds the value
  kProbeNullUseless = 4,  // a null move would fail low here
  kProbeTablebase = 5,    // alpha holds an exact tablebase value
};

// Sets tree->hash_move[ply].
ProbeResult ProbeTranspositionTable(SearchBlock* tree, int ply, int depth, int wtm, int* alpha, int beta);
void StoreTranspositionSlot(SearchBlock* tree, int ply, int depth, int wtm, int type, int value);
// Empties both tables and restarts HashGeneration at 0.
void WipeHashTables();
// Keeps every entry's move and draft but removes its score.
void EraseTranspositionScores();
// Puts block 0's root variation into the table as hash moves.
void InstallPrincipalVariation(SearchBlock* tree, int wtm);

// Start-up: allocates both tables at the sizes in force and wipes them; on a
// failure both tables are absent.
void AllocateHashTablesAtStartup();

// Replaces the transposition table by the largest power-of-two bucket count
// not above bytes / 48 (capped). The new table is allocated before the old is
// freed: returns 0 and keeps the old table when the memory cannot be had.
int ResizeTranspositionTable(uint64_t bytes);

// Base-2 logarithm of the largest power-of-two entry count not above
// bytes / entry_size, computed in 64 bits and capped at 2^30 entries (2^26 in a
// 32-bit build, where a table must stay below 4 GiB).
int HashTableSizeLog2(uint64_t bytes, uint64_t entry_size);
