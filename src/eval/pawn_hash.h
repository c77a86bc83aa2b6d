// Storage of the pawn-structure cache shared by every search thread.
#pragma once

#include <cstdint>

#include "board/types.h"

// One cached record as four words. Word 0 holds the record's key XORed with
// the three data words, so a read that mixes the words of two stores (the
// table is used without locks) fails the key test and counts as a miss.
struct PawnHashEntry {
  uint64_t words[4];
};
static_assert(sizeof(PawnStructureRecord) == 32, "a pawn record fills four words");

// No table exists while the count is 0; the evaluation then caches only in
// each search record's own copy.
extern PawnHashEntry* PawnHashTable;
extern uint32_t PawnHashEntryCount;
extern int32_t PawnHashSizeLog2;
extern uint32_t PawnHashIndexMask;

// Copies the entry for key into out when the table holds it; 1 on a hit.
int ProbePawnHashTable(uint64_t key, PawnStructureRecord* out);
// Writes record over the entry of its key (always replace).
void StorePawnHashTable(const PawnStructureRecord& record);
// Clears every entry (key 0, all fields 0).
void ClearPawnHashTable();
// Replaces the table by one of the largest power-of-two entry count (at most
// 2^30) not above bytes / 32, cleared. Returns 0 when the memory cannot be
// had; the table is then absent. bytes below 32 leave no table.
int AllocatePawnHashTable(uint64_t bytes);

// Resizing for the `hashp` command: the largest power-of-two entry count not
// above bytes / 32 (capped like the transposition table). The new table is
// allocated and cleared before the old one is freed; returns 0 and keeps the
// old table when the memory cannot be had.
int ResizePawnHashTable(uint64_t bytes);
