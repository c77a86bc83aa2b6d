/*
 * Caches pawn records in a power-of-two table, so masking a key's low bits picks its one slot.
 * Probe and store need no lock: the check word is the key XORed with the data, and a probe undoes
 * the XOR to recognise its record. An entry count of 0 turns both into no-ops. Allocation and
 * resizing free memory and change plain globals, so no thread may probe or store meanwhile.
 */
#include "eval/pawn_hash.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "search/search_globals.h"
#include "search/transposition.h"

PawnHashEntry* PawnHashTable = nullptr;
uint32_t PawnHashEntryCount = 0;
int32_t PawnHashSizeLog2 = 0;
uint32_t PawnHashIndexMask = 0;

namespace {

// Relaxed access keeps each word whole but sets no order between words; the key test in the probe
// covers that.
uint64_t LoadWord(uint64_t& word) { return std::atomic_ref<uint64_t>(word).load(std::memory_order_relaxed); }
void StoreWord(uint64_t& word, uint64_t value) {
  std::atomic_ref<uint64_t>(word).store(value, std::memory_order_relaxed);
}

}  // namespace

int ProbePawnHashTable(uint64_t key, PawnStructureRecord* out) {
  if (PawnHashEntryCount == 0) return 0;
  PawnHashEntry& entry = PawnHashTable[key & PawnHashIndexMask];
  uint64_t data[3];
  const uint64_t check = LoadWord(entry.words[0]);
  for (int i = 0; i < 3; i++) data[i] = LoadWord(entry.words[i + 1]);
  if ((check ^ data[0] ^ data[1] ^ data[2]) != key) return 0;
  out->key = key;
  memcpy(reinterpret_cast<char*>(out) + 8, data, 24);
  return 1;
}

void StorePawnHashTable(const PawnStructureRecord& record) {
  if (PawnHashEntryCount == 0) return;
  PawnHashEntry& entry = PawnHashTable[record.key & PawnHashIndexMask];
  uint64_t data[3];
  memcpy(data, reinterpret_cast<const char*>(&record) + 8, 24);
  StoreWord(entry.words[0], record.key ^ data[0] ^ data[1] ^ data[2]);
  for (int i = 0; i < 3; i++) StoreWord(entry.words[i + 1], data[i]);
}

void ClearPawnHashTable() {
  if (PawnHashEntryCount) memset(PawnHashTable, 0, sizeof(PawnHashEntry) * PawnHashEntryCount);
}

int AllocatePawnHashTable(uint64_t bytes) {
  free(PawnHashTable);
  PawnHashTable = nullptr;
  PawnHashEntryCount = 0;
  PawnHashSizeLog2 = 0;
  PawnHashIndexMask = 0;
  uint64_t entries = bytes / sizeof(PawnHashEntry);
  if (entries == 0) return 1;
  // Finds the largest power of two that fits: 100 entries give log2 6, so 64 slots and mask 63.
  int log2 = 0;
  while (log2 < 30 && (uint64_t{2} << log2) <= entries) log2++;
  const size_t count = size_t{1} << log2;
  if (count > SIZE_MAX / sizeof(PawnHashEntry)) return 0;
  auto* table = static_cast<PawnHashEntry*>(calloc(count, sizeof(PawnHashEntry)));
  if (!table) return 0;
  PawnHashTable = table;
  PawnHashEntryCount = static_cast<uint32_t>(count);
  PawnHashSizeLog2 = log2;
  PawnHashIndexMask = PawnHashEntryCount - 1;
  return 1;
}

int ResizePawnHashTable(uint64_t bytes) {
  const int log2 = HashTableSizeLog2(bytes, sizeof(PawnHashEntry));
  const uint32_t count = uint32_t{1} << log2;
  auto* table = static_cast<PawnHashEntry*>(HashTableAllocator(size_t{count} * sizeof(PawnHashEntry)));
  if (!table) return 0;
  // Clearing comes before the swap, and the globals change only once the new table is ready, so a
  // failed allocation leaves the old one usable.
  memset(table, 0, size_t{count} * sizeof(PawnHashEntry));
  free(PawnHashTable);
  PawnHashTable = table;
  PawnHashEntryCount = count;
  PawnHashSizeLog2 = log2;
  PawnHashIndexMask = count - 1;
  return 1;
}
