/*
 * Turns a position into an exact score from the tablebases. ProbeEgtbScore maps the material to a
 * class, swapping colours if needed, and computes an index; ReadEgtbEntryValue fetches that entry
 * through the block cache and brings both entry widths to one 16-bit scale, from which the score
 * follows. A step that cannot answer makes the probe return 0 and leaves the score untouched.
 */
#include "egtb/egtb.h"

#include "board/bits.h"
#include "egtb/block_cache.h"
#include "egtb/egtb_classes.h"
#include "egtb/egtb_files.h"
#include "egtb/egtb_registry.h"
#include "search/search_globals.h"

int EgtbEnabled = 0;
int EgtbMaxPieces = 0;
uint64_t EgtbCacheSize = 1048576;
void* EgtbCacheBuffer = nullptr;

namespace {

constexpr int kKppkpClassId = 36;
// kppkp positions whose stored value is wrong in the files.
constexpr uint64_t kKppkpFixedIndices[] = {56802428, 56811076, 56849992, 56858640, 59592489, 67775659, 71071628};
// Their value: a loss after kEgtbByteLongestMate moves, one beyond the longest an 8-bit entry holds.
constexpr int kKppkpFixedValue = kEgtbByteLongestMate - kEgtbLossBase;
constexpr int kMaxMenPerType = 3;
constexpr int kMaxProbeMen = 6;
// 2^12 two-byte entries or 2^13 one-byte entries fill one block of 8192 bytes.
constexpr int kWideEntryBlockBits = 12;
constexpr int kByteEntryBlockBits = 13;

}  // namespace

// The base is 32640, so b = 126 becomes 32766, a win in 1 move, and b = -126 becomes -32766, mated
// already. The two extreme bytes extend the range by one step: -128 is a win in 127 moves, -127 a
// loss after 126.
int EgtbByteEntryValue(int b) {
  if (b == kEgtbNoValue || b == kEgtbByteNone) return kEgtbEntryNone;
  if (b == 0) return 0;
  if (b == kEgtbByteLongestWin) return kEgtbByteWinBase;
  if (b == kEgtbByteLongestLoss) return -kEgtbByteWinBase;
  return b > 0 ? b + kEgtbByteWinBase : b - kEgtbByteWinBase;
}

int QueryEgtbClassSide(int class_id, int side) { return EgtbClassSideAvailable(class_id, side); }

int ReadEgtbEntryValue(int class_id, int side, uint64_t index) {
  const EgtbClassRecord& record = EgtbClassTable[class_id];
  // A symmetric class uses the side 0 table for both sides to move.
  if (record.flags & kEgtbSymmetric) side = 0;
  if (EgtbCache.blockCount == 0 || !EgtbClassFileTable[class_id].blockBuckets[side]) return kEgtbEntryNone;
  // Past the table: no entry, and no block number that could wrap.
  if (index >= record.entryCount[side]) return kEgtbEntryNone;
  if (record.flags & kEgtbWideEntries) {
    // Index 5000 lies in block 1 at byte 1808, low byte first. The mask removes the low byte's
    // sign while the high byte keeps its own: bytes 0xFE 0xFF give -256 + 254 = -2.
    const int32_t block = static_cast<int32_t>(index >> kWideEntryBlockBits);
    const int p = static_cast<int>(index & ((1u << kWideEntryBlockBits) - 1)) * 2;
    const int low = ReadEgtbByteCached(class_id, side, block, p);
    if (low == kEgtbNoValue) return kEgtbEntryNone;
    const int high = ReadEgtbByteCached(class_id, side, block, p + 1);
    if (high == kEgtbNoValue) return kEgtbEntryNone;
    return high * 256 + (low & 0xFF);
  }
  if (class_id == kKppkpClassId && side == 1)
    for (uint64_t fixed : kKppkpFixedIndices)
      if (index == fixed) return kKppkpFixedValue;
  const int32_t block = static_cast<int32_t>(index >> kByteEntryBlockBits);
  const int p = static_cast<int>(index & ((1u << kByteEntryBlockBits) - 1));
  return EgtbByteEntryValue(ReadEgtbByteCached(class_id, side, block, p));
}

int ProbeEgtbScore(SearchBlock* tree, int ply, int wtm, int* score) {
  const BoardState& position = tree->position;
  if (CountBits(position.bitboards[0][0] | position.bitboards[1][0]) > kMaxProbeMen) return 0;
  int32_t squares[2][kSquareListSize] = {};
  int counts[kMaterialCounts];
  for (int colour = 0; colour < 2; colour++) {
    // White's counts first.
    int* side_counts = counts + (colour == 1 ? 0 : 5);
    for (int type = 1; type <= 5; type++) {
      uint64_t men = position.bitboards[colour][type];
      const int n = CountBits(men);
      // Larger groups are refused before their squares are written to the fixed-size list.
      if (n > kMaxMenPerType) return 0;
      side_counts[type - 1] = n;
      for (int i = 0; men; i++, men &= men - 1) squares[colour][SquareListSlot(type, i)] = __builtin_ctzll(men);
    }
    squares[colour][kKingSlot] = position.king_square[colour];
  }
  int id = LookupMaterialClassTrie(counts);
  if (id == 0) return 0;
  // A negative id means the class is stored with colours exchanged. Black then plays the class's
  // first side, so side 0 means Black to move and squares_a below takes Black's men.
  int invert = 0, side = wtm ? 0 : 1;
  if (id < 0) id = -id, invert = 1, side = wtm ? 1 : 0;
  if (!QueryEgtbClassSide(id, side)) return 0;
  // A zero target means no en passant, which the index functions expect as kNoEnPassant.
  const int ep = tree->ply_state[ply].enpassant_target ? tree->ply_state[ply].enpassant_target : kNoEnPassant;
  const int32_t* squares_a = squares[invert ? 0 : 1];
  const int32_t* squares_b = squares[invert ? 1 : 0];
  const uint64_t index = EgtbClassTable[id].indexFunction[side](squares_a, squares_b, ep, invert);
  const int c = ReadEgtbEntryValue(id, side, index);
  if (c == kEgtbEntryNone) return 0;
  *score = c == 0 ? DrawScoreBySide[wtm] : EgtbEntryScore(c);
  return 1;
}
