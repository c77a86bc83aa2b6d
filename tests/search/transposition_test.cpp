/*
 * Checks the transposition table: how a slot word is packed, which entry a store replaces, what a
 * probe returns, and how the tables are sized, wiped, erased and filled from a principal
 * variation. The fixture builds a table of 1024 buckets and works in one of them through hand-made
 * keys, so tests can write slots directly and compare them bit for bit afterwards. Store and probe
 * take the key from the search block and the age from HashGeneration, which must be set first. The
 * pawn table shares the allocator hook and the size commands. TearDown restores the tables' sizes
 * but not their contents.
 */
#include "search/transposition.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/make_move.h"
#include "control/control_test_support.h"
#include "control/game_state.h"
#include "control/hash_commands.h"
#include "control/interpreter.h"
#include "eval/parameters.h"
#include "eval/pawn_hash.h"
#include "search/search_globals.h"
#include "search/search_settings.h"
#include "test_support.h"

namespace {

// Keys chosen by hand: bucket 5 of a 1024-bucket table; bit 10 picks the
// always-replace slot (kLow: slot 1, kHigh: slot 2).
constexpr uint64_t kLow = 0x1234000000000005ull;
// Shares bucket 5 with kLow because the low ten bits of 0x405 are also 5; bit 10 is set, which
// sends it to the other always-replace slot.
constexpr uint64_t kHigh = 0x5678000000000405ull;
// Same bucket and same slot choice as kLow but a different key, so it stands for another position
// competing for the same places.
constexpr uint64_t kOtherLow = 0x9abc000000000005ull;
constexpr uint64_t kOtherHigh = 0xdef0000000000405ull;
constexpr uint32_t kBucket = 5;

constexpr MoveCode kMoveA = EncodeMove(12, 28, kPawn);
constexpr MoveCode kMoveB = EncodeMove(6, 21, kKnight);

struct Slot {
  uint64_t word, key;
  bool operator==(const Slot& o) const { return word == o.word && key == o.key; }
};
// The state of a slot nothing was stored in: age 7, all other fields and the key 0. Age 7 differs
// from the generation 3 the fixture uses, so such a slot counts as old.
constexpr Slot kWiped{kWipedSlotWord, 0};

std::string SlotText(const Slot& s) {
  char text[64];
  snprintf(text, sizeof text, "{%016llx,%016llx}", static_cast<unsigned long long>(s.word),
           static_cast<unsigned long long>(s.key));
  return text;
}

// A small table of its own for each test; whatever table the process had is
// restored at the end at its old size.
class TableFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureBoardTables();
    // A bucket takes 48 bytes, three slots of 16, and a pawn entry 32. 0 records that there was no
    // table. The product is formed in 64 bits so that a large table does not overflow it.
    saved_bytes_ = TranspositionTable ? uint64_t{TranspositionBucketCount} * 48 : 0;
    saved_pawn_bytes_ = PawnHashTable ? uint64_t{PawnHashEntryCount} * 32 : 0;
    saved_generation_ = HashGeneration;
    saved_display_ = DisplayOptions;
    // 49152 / 48 is exactly 1024 buckets, so the index is the low ten bits of the key. A failed
    // assertion here keeps the test body from running on a table of another size.
    ASSERT_EQ(ResizeTranspositionTable(49152), 1);
    ASSERT_EQ(TranspositionBucketCount, 1024u);
    HashGeneration = 3;
    tree_ = TestBlock();
  }
  void TearDown() override {
    // Comes first because the resizing below allocates through this hook, and a test may have left
    // the failing allocator in it.
    HashTableAllocator = AllocateHashMemory;
    ThinkingFlag = PonderingFlag = 0;
    DisplayOptions = saved_display_;
    HashGeneration = saved_generation_;
    if (saved_bytes_) {
      ResizeTranspositionTable(saved_bytes_);
    } else {
      // With no table before the test, the size variables go back to 65536 buckets while the
      // pointer is null.
      free(TranspositionTable);
      TranspositionTable = nullptr;
      TranspositionBucketCount = 65536;
      TranspositionSizeLog2 = 16;
      TranspositionIndexMask = 65535;
    }
    if (saved_pawn_bytes_)
      ResizePawnHashTable(saved_pawn_bytes_);
    else
      AllocatePawnHashTable(0);
  }

  TranspositionSlot& At(int slot) { return TranspositionTable[kBucket].slots[slot]; }
  void SetBucket(const Slot (&slots)[3]) {
    for (int i = 0; i < 3; i++) At(i) = {slots[i].word, slots[i].key};
  }
  // Compares all three slots and not only the one expected to change, so an entry written to a
  // wrong place in the bucket is caught too.
  void ExpectBucket(const Slot (&slots)[3], const std::string& label) {
    for (int i = 0; i < 3; i++) {
      const Slot got{At(i).word, At(i).key};
      EXPECT_EQ(got, slots[i]) << label << " slot " << i << ": got " << SlotText(got) << " expected "
                               << SlotText(slots[i]);
    }
  }
  // The search record's key is hash_key for White to move.
  void UseKey(uint64_t key, int wtm) { tree_->position.hash_key = wtm ? key : ~key; }

  SearchBlock* tree_ = nullptr;
  uint64_t saved_bytes_ = 0, saved_pawn_bytes_ = 0;
  int saved_generation_ = 0, saved_display_ = 0;
};

// Fills the command words as if the line had been split. The second word is emptied when there is
// no argument, so the one from an earlier call cannot be picked up.
void SetWords(const char* a, const char* b = nullptr) {
  CommandWordCount = b ? 2 : 1;
  snprintf(CommandWords[0], kWordSize, "%s", a);
  snprintf(CommandWords[1], kWordSize, "%s", b ? b : "");
}

}  // namespace

TEST(TranspositionWord, FieldsPackBitForBit) {
  // The age 5 sits in bits 61-63, the bound in 59-60, the move in 32-52, the draft in 17-31 and
  // the value in the low 17. 300 << 17 is 0x2580000, and -7 is stored as 65536 - 7 = 0xFFF9.
  EXPECT_EQ(PackSlotWord(5, EXACT, 0x1abcde, 300, -7), 0xB81ABCDE0258FFF9ull);
  // The value is stored with 65536 added so that negative scores fit an unsigned field; a value of
  // 0 therefore leaves bit 16 set.
  EXPECT_EQ(PackSlotWord(0, 0, 0, 0, 0), 65536ull);
  const uint64_t w = PackSlotWord(7, LOWER, kMoveA, 256, -32760);
  EXPECT_EQ(SlotAge(w), 7);
  EXPECT_EQ(SlotBound(w), LOWER);
  EXPECT_EQ(SlotMove(w), kMoveA);
  EXPECT_EQ(SlotDraft(w), 256);
  EXPECT_EQ(SlotValue(w), -32760);
  EXPECT_EQ(w & (uint64_t{63} << 53), 0u);  // unused bits stay 0
  EXPECT_EQ(kWipedSlotWord, 0xE000000000000000ull);
}

// The size in bytes is divided by the entry size and rounded down to a power of two: 100000 / 48 =
// 2083 gives 2048 = 2^11. A request of 2^40 bytes ends at 2^30 entries in a 64-bit build instead
// of growing further.
TEST(TranspositionSizing, LargestPowerOfTwoWithinCaps) {
  struct Case {
    uint64_t bytes, entry;
    int log2;
  } cases[] = {
      {49152, 48, 10},
      {100000, 48, 11},
      {3145728, 48, 16},
      {16384, 32, 9},
      {1 << 20, 32, 15},
      {1ull << 40, 48, sizeof(size_t) < 8 ? 26 : 30},
      {1ull << 40, 32, sizeof(size_t) < 8 ? 26 : 30},
      // 32-bit build: a table stays below 4 GiB (2^26 buckets of 48 bytes = 3 GiB).
      {0xC0000000ull, 48, 26},
  };
  for (const Case& c : cases) EXPECT_EQ(HashTableSizeLog2(c.bytes, c.entry), c.log2) << c.bytes;
}

TEST_F(TableFixture, StoreFollowsReplacementRules) {
  // Equals the HashGeneration set in SetUp. An entry in slot 0 is protected only if it carries
  // this age and has a greater draft than the new one; its key must also differ, or the entry
  // simply stays and the new one goes beside it.
  const int g = 3;
  struct Case {
    const char* label;
    Slot before[3];
    uint64_t key;
    // The mate rows show the shift by ply - 1: 32768 - 8 at ply 3 is stored as 32768 - 6, and
    // -(32768 - 9) at ply 4 as -(32768 - 6). The stored score counts from the node, so the
    // position can be reached again at another ply.
    int wtm, ply, depth, type, value;
    Slot after[3];
  } cases[] = {
      {"wiped bucket: slot 0 taken, the empty entry pushed down",
       {kWiped, kWiped, kWiped},
       kLow,
       1,
       2,
       5,
       LOWER,
       100,
       {{PackSlotWord(g, LOWER, kMoveA, 5, 100), kLow}, kWiped, kWiped}},
      {"deeper slot 0 of this search kept; new entry to its own bit's slot",
       {{PackSlotWord(g, EXACT, kMoveB, 8, 1), kOtherLow}, kWiped, kWiped},
       kHigh,
       1,
       2,
       5,
       UPPER,
       -40,
       {{PackSlotWord(g, EXACT, kMoveB, 8, 1), kOtherLow}, kWiped, {PackSlotWord(g, UPPER, 0, 5, -40), kHigh}}},
      {"same key, same age, shallower: lands in the always-replace slot",
       {{PackSlotWord(g, LOWER, kMoveB, 9, 7), kLow}, kWiped, kWiped},
       kLow,
       1,
       2,
       4,
       LOWER,
       20,
       {{PackSlotWord(g, LOWER, kMoveB, 9, 7), kLow}, {PackSlotWord(g, LOWER, kMoveA, 4, 20), kLow}, kWiped}},
      {"older deeper slot 0 displaced to the slot of its own key bit",
       {{PackSlotWord(2, EXACT, kMoveB, 12, 3), kOtherHigh}, kWiped, kWiped},
       kLow,
       1,
       2,
       5,
       LOWER,
       100,
       {{PackSlotWord(g, LOWER, kMoveA, 5, 100), kLow}, kWiped, {PackSlotWord(2, EXACT, kMoveB, 12, 3), kOtherHigh}}},
      {"equal draft of this search is replaced (the test is strict)",
       {{PackSlotWord(g, UPPER, 0, 5, 3), kOtherLow}, kWiped, kWiped},
       kHigh,
       1,
       2,
       5,
       LOWER,
       100,
       {{PackSlotWord(g, LOWER, kMoveA, 5, 100), kHigh}, {PackSlotWord(g, UPPER, 0, 5, 3), kOtherLow}, kWiped}},
      {"same key in slot 0 simply overwritten",
       {{PackSlotWord(1, EXACT, kMoveB, 9, 3), kLow}, {PackSlotWord(1, LOWER, 0, 1, 1), kOtherLow}, kWiped},
       kLow,
       1,
       2,
       3,
       UPPER,
       -5,
       {{PackSlotWord(g, UPPER, 0, 3, -5), kLow}, {PackSlotWord(1, LOWER, 0, 1, 1), kOtherLow}, kWiped}},
      {"black to move uses the complemented key",
       {kWiped, kWiped, kWiped},
       kHigh,
       0,
       2,
       5,
       UPPER,
       10,
       {{PackSlotWord(g, UPPER, 0, 5, 10), kHigh}, kWiped, kWiped}},
      {"mate scores stored relative to the node",
       {kWiped, kWiped, kWiped},
       kLow,
       1,
       3,
       5,
       UPPER,
       32768 - 8,
       {{PackSlotWord(g, UPPER, 0, 5, 32768 - 6), kLow}, kWiped, kWiped}},
      {"mated scores likewise",
       {kWiped, kWiped, kWiped},
       kLow,
       1,
       4,
       5,
       UPPER,
       -(32768 - 9),
       {{PackSlotWord(g, UPPER, 0, 5, -(32768 - 6)), kLow}, kWiped, kWiped}},
      {"a negative depth is stored as draft 0, not as a huge draft",
       {kWiped, kWiped, kWiped},
       kLow,
       1,
       2,
       -1,
       UPPER,
       0,
       {{PackSlotWord(g, UPPER, 0, 0, 0), kLow}, kWiped, kWiped}},
  };
  for (const Case& c : cases) {
    SetBucket(c.before);
    UseKey(c.key, c.wtm);  // the entry's key is c.key for either side
    // Ends up in the entry for a lower bound only; upper bounds are stored with move 0, as the
    // expected slots show.
    tree_->current_move[c.ply] = kMoveA;
    StoreTranspositionSlot(tree_, c.ply, c.depth, c.wtm, c.type, c.value);
    ExpectBucket(c.after, c.label);
  }
}

TEST_F(TableFixture, StoredMoveDependsOnBound) {
  struct Case {
    // The variation counts only if it reaches the current ply: at ply 3 lengths 4 and 3 supply a
    // move, length 2 does not.
    int type, pv_length;
    MoveCode expected;
  } cases[] = {
      {EXACT, 4, kMoveB},                 // the variation of the ply reaches the ply
      {EXACT, 3, kMoveB}, {EXACT, 2, 0},  // it does not: no move
      {LOWER, 0, kMoveA},                 // the move being searched
      {UPPER, 4, 0},
  };
  for (const Case& c : cases) {
    SetBucket({kWiped, kWiped, kWiped});
    UseKey(kLow, 1);
    tree_->current_move[3] = kMoveA;
    // Differs from the current move, so the stored move shows which of the two sources was used.
    tree_->pv[3].moves[3] = kMoveB;
    tree_->pv[3].length = static_cast<uint8_t>(c.pv_length);
    StoreTranspositionSlot(tree_, 3, 6, 1, c.type, 0);
    EXPECT_EQ(SlotMove(At(0).word), c.expected) << c.type << "/" << c.pv_length;
  }
}

TEST_F(TableFixture, ProbeResultsAndHashMoves) {
  const int g = 3;
  // The expected null-move hints are worked out for this value: at depth 5 a draft of 5 - 3 - 1 =
  // 1 is enough for the hint, and a draft of 0 is not.
  ASSERT_EQ(NullMoveReduction, 3);
  struct Case {
    const char* label;
    Slot slots[3];
    // Draft 5 satisfies depth 5. Only the tablebase rows have draft 256, which serves depth 256
    // but not 257.
    int ply, depth, alpha, beta;
    // 1 is a fail high, 2 a fail low, 3 an exact score, 4 the advice to skip the null move, 5 a
    // tablebase score and 0 no result. Alpha doubles as the output for an exact score (3 or 5) and
    // is otherwise left as it was.
    int result, alpha_after;
    // Filled even when the result is 0, since an entry too shallow for its score still supplies a
    // move to try first.
    MoveCode hash_move;
  } cases[] = {
      {"exact at sufficient draft",
       {{PackSlotWord(1, EXACT, kMoveA, 5, 50), kLow}, kWiped, kWiped},
       2,
       5,
       0,
       100,
       3,
       50,
       kMoveA},
      {"upper bound below alpha fails low",
       {{PackSlotWord(1, UPPER, 0, 6, 10), kLow}, kWiped, kWiped},
       2,
       5,
       20,
       100,
       2,
       20,
       0},
      {"upper bound above alpha: only the null-move hint",
       {{PackSlotWord(1, UPPER, 0, 6, 30), kLow}, kWiped, kWiped},
       2,
       5,
       20,
       100,
       4,
       20,
       0},
      {"lower bound at beta fails high",
       {{PackSlotWord(1, LOWER, kMoveB, 5, 100), kLow}, kWiped, kWiped},
       2,
       5,
       20,
       100,
       1,
       20,
       kMoveB},
      {"lower bound below beta gives nothing",
       {{PackSlotWord(1, LOWER, kMoveB, 5, 80), kLow}, kWiped, kWiped},
       2,
       5,
       20,
       100,
       0,
       20,
       kMoveB},
      {"shallow upper bound: null move useless (draft >= depth - R - 1)",
       {{PackSlotWord(1, UPPER, 0, 1, 30), kLow}, kWiped, kWiped},
       2,
       5,
       20,
       100,
       4,
       20,
       0},
      {"too shallow even for the null-move hint",
       {{PackSlotWord(1, UPPER, 0, 0, 30), kLow}, kWiped, kWiped},
       2,
       5,
       20,
       100,
       0,
       20,
       0},
      {"null-move hint needs the value below beta",
       {{PackSlotWord(1, EXACT, 0, 1, 100), kLow}, kWiped, kWiped},
       2,
       5,
       20,
       100,
       0,
       20,
       0},
      {"tablebase entry returns 5 at any depth up to 256",
       {{PackSlotWord(1, EXACT, 0, 256, 32000), kLow}, kWiped, kWiped},
       2,
       256,
       0,
       100,
       5,
       32000,
       0},
      {"tablebase draft does not reach depth 257",
       {{PackSlotWord(1, EXACT, 0, 256, 32000), kLow}, kWiped, kWiped},
       2,
       257,
       0,
       100,
       0,
       0,
       0},
      {"mate stored at ply 3 read back at ply 7",
       {{PackSlotWord(1, EXACT, 0, 9, 32768 - 6), kLow}, kWiped, kWiped},
       7,
       5,
       0,
       100,
       3,
       32768 - 12,
       0},
      {"null-move hint compares the stored (unadjusted) value",
       {{PackSlotWord(1, UPPER, 0, 2, 32762), kLow}, kWiped, kWiped},
       7,
       5,
       0,
       32758,
       0,
       0,
       0},
      {"always-replace slot found by the key bit",
       {{PackSlotWord(1, EXACT, kMoveB, 9, 1), kOtherLow}, {PackSlotWord(1, LOWER, kMoveA, 5, 200), kLow}, kWiped},
       2,
       5,
       0,
       100,
       1,
       0,
       kMoveA},
      {"the other always-replace slot is not looked at",
       {kWiped, kWiped, {PackSlotWord(1, LOWER, kMoveA, 5, 200), kLow}},
       2,
       5,
       0,
       100,
       0,
       0,
       0},
      {"slot 0's move takes precedence over the always-replace slot's",
       {{PackSlotWord(1, LOWER, kMoveB, 2, 0), kLow}, {PackSlotWord(1, LOWER, kMoveA, 5, 200), kLow}, kWiped},
       2,
       5,
       0,
       100,
       1,
       0,
       kMoveB},
      {"shallow always-replace entry keeps slot 0's null-move hint",
       {{PackSlotWord(1, UPPER, kMoveB, 3, 0), kLow}, {PackSlotWord(1, LOWER, kMoveA, 4, 200), kLow}, kWiped},
       2,
       5,
       0,
       100,
       4,
       0,
       kMoveB},
      {"erased entries: hash move only",
       {{PackSlotWord(1, 0, kMoveB, 9, 0), kLow}, {PackSlotWord(1, 0, kMoveA, 9, 0), kLow}, kWiped},
       2,
       5,
       0,
       100,
       0,
       0,
       kMoveB},
  };
  // The mate row reverses the shift made by the store: 32768 - 6 read at ply 7 loses 6 and becomes
  // 32768 - 12. The hint compares the stored score instead: 32762 is not below beta 32758,
  // although the adjusted 32756 would be.
  for (const Case& c : cases) {
    SetBucket(c.slots);
    UseKey(kLow, 1);
    // A stale move planted before the probe; if the probe did not write the field on a miss, 12345
    // would still be there.
    tree_->hash_move[c.ply] = 12345;
    int alpha = c.alpha;
    EXPECT_EQ(ProbeTranspositionTable(tree_, c.ply, c.depth, 1, &alpha, c.beta), c.result) << c.label;
    EXPECT_EQ(alpha, c.alpha_after) << c.label;
    EXPECT_EQ(tree_->hash_move[c.ply], c.hash_move) << c.label;
    // Every matching slot that was looked at now carries this search's age.
    if (At(0).key == kLow) {
      EXPECT_EQ(SlotAge(At(0).word), g) << c.label;
    }
  }
}

TEST_F(TableFixture, ProbeFindsWhatStoreWrote) {
  // Two stores of one position: the deeper first, then a shallower one that
  // goes to the always-replace slot. Slot 0 is found first.
  UseKey(kHigh, 0);
  tree_->current_move[4] = kMoveA;
  StoreTranspositionSlot(tree_, 4, 8, 0, LOWER, 150);
  tree_->current_move[4] = kMoveB;
  // Depth 3 cannot displace the depth 8 entry of the same generation, so it goes to slot 2, chosen
  // by bit 10 of kHigh.
  StoreTranspositionSlot(tree_, 4, 3, 0, LOWER, 90);
  int alpha = 0;
  EXPECT_EQ(ProbeTranspositionTable(tree_, 4, 8, 0, &alpha, 100), 1);
  EXPECT_EQ(tree_->hash_move[4], kMoveA);
  // The same hash_key read for White is ~kHigh, whose low ten bits select bucket 0x3FA, where
  // nothing was stored.
  EXPECT_EQ(ProbeTranspositionTable(tree_, 4, 9, 1, &alpha, 100), 0);  // other side to move: no entry
  EXPECT_EQ(tree_->hash_move[4], 0);
}

TEST_F(TableFixture, AgeIsRefreshedByProbe) {
  SetBucket({{PackSlotWord(1, UPPER, 0, 1, 0), kLow}, {PackSlotWord(6, UPPER, 0, 1, 0), kLow}, kWiped});
  UseKey(kLow, 1);
  int alpha = 0;
  // Depth 30 is out of reach for a draft of 1, even as a null-move hint, so the first match does
  // not end the probe and the second slot is visited and refreshed as well.
  ProbeTranspositionTable(tree_, 2, 30, 1, &alpha, 10);
  EXPECT_EQ(At(0).word, PackSlotWord(3, UPPER, 0, 1, 0));
  EXPECT_EQ(At(1).word, PackSlotWord(3, UPPER, 0, 1, 0));
}

TEST_F(TableFixture, EraseKeepsMoveDraftAgeAndKey) {
  SetBucket(
      {{PackSlotWord(5, EXACT, kMoveA, 7, -300), kLow}, kWiped, {PackSlotWord(2, LOWER, kMoveB, 256, 32000), kHigh}});
  EraseTranspositionScores();
  // Bound and value are set to 0. A value of 0 is stored as 65536, which is why a wiped slot gains
  // that bit when it is erased.
  ExpectBucket({{PackSlotWord(5, 0, kMoveA, 7, 0), kLow},
                {kWipedSlotWord | 65536, 0},
                {PackSlotWord(2, 0, kMoveB, 256, 0), kHigh}},
               "erased");
  UseKey(kHigh, 1);
  // The window -5 to 5 contains the erased value 0, so a bound that had survived would produce a
  // result here; the probe must return 0 and still supply the move.
  int alpha = -5;
  EXPECT_EQ(ProbeTranspositionTable(tree_, 2, 1, 1, &alpha, 5), 0);
  EXPECT_EQ(tree_->hash_move[2], kMoveB);
}

TEST_F(TableFixture, WipeEmptiesBothTablesButNeedsTheTransposition) {
  ASSERT_EQ(ResizePawnHashTable(16384), 1);
  // Any nonzero word will do; it shows below whether the pawn table was cleared.
  PawnHashTable[3].words[1] = 99;
  At(1) = {PackSlotWord(2, LOWER, kMoveB, 4, 1), kHigh};
  WipeHashTables();
  EXPECT_EQ(HashGeneration, 0);
  EXPECT_EQ(At(1).word, kWipedSlotWord);
  EXPECT_EQ(At(1).key, 0u);
  EXPECT_EQ(PawnHashTable[3].words[1], 0u);

  // With no transposition table the pawn table is left as it is.
  PawnHashTable[3].words[1] = 99;
  free(TranspositionTable);
  TranspositionTable = nullptr;
  // Set again because the first wipe left it at 0, so the reset without a table can be seen.
  HashGeneration = 4;
  WipeHashTables();
  EXPECT_EQ(HashGeneration, 0);
  EXPECT_EQ(PawnHashTable[3].words[1], 99u);
  // Without a table the probe finds nothing and the store does nothing.
  UseKey(kLow, 1);
  int alpha = 0;
  tree_->hash_move[2] = 7;
  EXPECT_EQ(ProbeTranspositionTable(tree_, 2, 1, 1, &alpha, 100), 0);
  EXPECT_EQ(tree_->hash_move[2], 0);
  StoreTranspositionSlot(tree_, 2, 1, 1, EXACT, 0);
  ASSERT_EQ(ResizeTranspositionTable(49152), 1);
}

TEST_F(TableFixture, HashCommandSizesAndReports) {
  struct Case {
    const char* argument;  // nullptr: no argument
    const char* output;
    // Rows build on one another: a refused size must leave the count from the row before. 47K
    // keeps 1024, and after 100000 gave 2048, -1 keeps 2048. The report states the size really
    // used: 64K holds 1365 buckets, is rounded down to 1024 and prints 48K.
    uint32_t buckets;
  } cases[] = {
      {"48K", "hash table memory =   48K bytes.\n", 1024},
      {"47K", "ERROR.  Minimum hash table size is 48K bytes.\n", 1024},
      {"100000", "hash table memory =   96K bytes.\n", 2048},
      {"-1", "ERROR.  Minimum hash table size is 48K bytes.\n", 2048},
      {"-1M", "ERROR.  Minimum hash table size is 48K bytes.\n", 2048},
      {"3m", "hash table memory =    3M bytes.\n", 65536},
      {nullptr, "hash table memory =    3M bytes.\n", 65536},
      {"abc", "ERROR.  Minimum hash table size is 48K bytes.\n", 65536},
      {"49152", "hash table memory =   48K bytes.\n", 1024},
      // An unknown suffix or a number beyond 32 bits changes nothing.
      {"16G", "ERROR.  Unknown size suffix in 16G (K or M).\n", 1024},
      {"100000G", "ERROR.  Unknown size suffix in 100000G (K or M).\n", 1024},
      {"64KB", "ERROR.  Unknown size suffix in 64KB (K or M).\n", 1024},
      {"99999999999", "ERROR.  Size 99999999999 is out of range.\n", 1024},
      {"-99999999999K", "ERROR.  Minimum hash table size is 48K bytes.\n", 1024},
      {"64k", "hash table memory =   48K bytes.\n", 1024},
  };
  DisplayOptions = 0xcff;
  for (const Case& c : cases) {
    if (c.argument)
      SetWords("hash", c.argument);
    else
      SetWords("hash");
    StdoutCapture capture;
    EXPECT_EQ(HashCommand(tree_), kHandled);
    EXPECT_EQ(capture.Finish(), c.output) << (c.argument ? c.argument : "(none)");
    EXPECT_EQ(TranspositionBucketCount, c.buckets);
    EXPECT_EQ(TranspositionIndexMask, c.buckets - 1);
  }
  EXPECT_EQ(TranspositionSizeLog2, 10);
}

TEST_F(TableFixture, HashCommandLeavesAFreshErasedTable) {
  At(0) = {PackSlotWord(1, EXACT, kMoveA, 4, 9), kLow};
  SetWords("hash", "96K");
  StdoutCapture capture;
  ASSERT_EQ(HashCommand(tree_), kHandled);
  capture.Finish();
  EXPECT_EQ(HashGeneration, 3);  // not changed by a resize
  for (uint32_t b = 0; b < TranspositionBucketCount; b++)
    for (const TranspositionSlot& s : TranspositionTable[b].slots) {
      // A new table is wiped and then has its scores erased, so the words carry the 65536 of a
      // stored value 0 on top of the wiped pattern.
      ASSERT_EQ(s.word, kWipedSlotWord | 65536) << b;
      ASSERT_EQ(s.key, 0u) << b;
    }
}

TEST_F(TableFixture, ErrorsBypassTheMaskedPrint) {
  DisplayOptions = 0;
  SetWords("hash", "1K");
  // A single capture spans all four commands; the successful 48K adds nothing to the output, while
  // the refusals around it print although DisplayOptions is 0.
  StdoutCapture capture;
  HashCommand(tree_);
  SetWords("hashp", "1K");
  HashpCommand(tree_);
  SetWords("hash", "48K");
  HashCommand(tree_);  // the report is masked out
  SetWords("hashp", "16G");
  HashpCommand(tree_);
  EXPECT_EQ(capture.Finish(),
            "ERROR.  Minimum hash table size is 48K bytes.\n"
            "ERROR.  Minimum pawn hash table size is 16K bytes.\n"
            "ERROR.  Unknown size suffix in 16G (K or M).\n");
}

TEST_F(TableFixture, BusyEngineRefusesResizing) {
  for (int* flag : {&ThinkingFlag, &PonderingFlag}) {
    *flag = 1;
    TranspositionBucket* before = TranspositionTable;
    // The refusal is the command table's, so the lines go through the interpreter.
    snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "hash 96K");
    EXPECT_EQ(DispatchCommandLine(tree_), kRefusedBusy);
    snprintf(CommandLineBuffer, sizeof(CommandLineBuffer), "hashp 64K");
    EXPECT_EQ(DispatchCommandLine(tree_), kRefusedBusy);
    // An unchanged pointer and count show that the refusal came before any allocation.
    EXPECT_EQ(TranspositionTable, before);
    EXPECT_EQ(TranspositionBucketCount, 1024u);
    *flag = 0;
  }
}

namespace {
TranspositionBucket* table_during_allocation;
PawnHashEntry* pawn_table_during_allocation;
// Notes which tables are installed at the moment memory is requested. If the old table were
// released and cleared first, the noted pointer would no longer equal it. Using malloc keeps the
// result fit for the free done later.
void* RecordingAllocator(size_t bytes) {
  table_during_allocation = TranspositionTable;
  pawn_table_during_allocation = PawnHashTable;
  return malloc(bytes);
}
// Stands for exhausted memory. Since it is installed in a global hook, TearDown must replace it
// before it restores the old sizes.
void* FailingAllocator(size_t) { return nullptr; }
}  // namespace

TEST_F(TableFixture, ResizeAllocatesBeforeFreeingAndKeepsOldTableOnFailure) {
  ASSERT_EQ(ResizePawnHashTable(16384), 1);
  TranspositionBucket* old_table = TranspositionTable;
  PawnHashEntry* old_pawns = PawnHashTable;
  HashTableAllocator = RecordingAllocator;
  ASSERT_EQ(ResizeTranspositionTable(98304), 1);
  EXPECT_EQ(table_during_allocation, old_table);  // the old one was still there
  ASSERT_EQ(ResizePawnHashTable(32768), 1);
  EXPECT_EQ(pawn_table_during_allocation, old_pawns);
  EXPECT_EQ(PawnHashEntryCount, 1024u);

  // 96K gave 2048 buckets, so these marks lie in the tables that the failing commands below would
  // replace.
  At(0) = {PackSlotWord(1, EXACT, kMoveA, 4, 9), kLow};
  PawnHashTable[7].words[2] = 42;
  TranspositionBucket* kept = TranspositionTable;
  HashTableAllocator = FailingAllocator;
  StdoutCapture capture;
  SetWords("hash", "1M");
  EXPECT_EQ(HashCommand(tree_), kHandled);
  SetWords("hashp", "1M");
  EXPECT_EQ(HashpCommand(tree_), kHandled);
  // After the failure each command still reports a size, that of the table it kept, and counts as
  // handled.
  EXPECT_EQ(capture.Finish(),
            "malloc() failed, not enough memory.\n"
            "hash table memory =   96K bytes.\n"
            "malloc() failed, not enough memory.\n"
            "pawn hash table memory =   32K bytes.\n");
  EXPECT_EQ(TranspositionTable, kept);
  EXPECT_EQ(TranspositionBucketCount, 2048u);
  EXPECT_EQ(At(0).word, PackSlotWord(1, EXACT, kMoveA, 4, 9));  // contents survive
  EXPECT_EQ(PawnHashEntryCount, 1024u);
  EXPECT_EQ(PawnHashTable[7].words[2], 42u);
}

TEST_F(TableFixture, HashpCommandSizesAndClears) {
  struct Case {
    const char* argument;
    const char* output;
    // An entry is 32 bytes: 100000 / 32 = 3125, rounded down to 2048 entries or 64K. As with hash,
    // refused sizes keep the count of the previous row.
    uint32_t entries;
  } cases[] = {
      {"16K", "pawn hash table memory =   16K bytes.\n", 512},
      {"15K", "ERROR.  Minimum pawn hash table size is 16K bytes.\n", 512},
      {"100000", "pawn hash table memory =   64K bytes.\n", 2048},
      {"-5", "ERROR.  Minimum pawn hash table size is 16K bytes.\n", 2048},
      {"1M", "pawn hash table memory =    1M bytes.\n", 32768},
      {nullptr, "pawn hash table memory =    1M bytes.\n", 32768},
  };
  for (const Case& c : cases) {
    if (c.argument)
      SetWords("hashp", c.argument);
    else
      SetWords("hashp");
    StdoutCapture capture;
    EXPECT_EQ(HashpCommand(tree_), kHandled);
    EXPECT_EQ(capture.Finish(), c.output) << (c.argument ? c.argument : "(none)");
    EXPECT_EQ(PawnHashEntryCount, c.entries);
    EXPECT_EQ(PawnHashIndexMask, c.entries - 1);
  }
  EXPECT_EQ(PawnHashSizeLog2, 15);
  for (uint32_t i = 0; i < PawnHashEntryCount; i++)
    for (uint64_t w : PawnHashTable[i].words) ASSERT_EQ(w, 0u);
  // hashp leaves the transposition scores alone.
  At(0) = {PackSlotWord(1, EXACT, kMoveA, 4, 9), kLow};
  SetWords("hashp", "32K");
  StdoutCapture capture;
  HashpCommand(tree_);
  capture.Finish();
  EXPECT_EQ(At(0).word, PackSlotWord(1, EXACT, kMoveA, 4, 9));
}

namespace {
// White is to move, so hash_key serves as the entry key without complementing.
const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr MoveCode kE2E4 = EncodeMove(12, 28, kPawn);
constexpr MoveCode kE7E5 = EncodeMove(52, 36, kPawn);
constexpr MoveCode kG1F3 = EncodeMove(6, 21, kKnight);
constexpr MoveCode kBogus = EncodeMove(0, 40, kRook);  // a1-a6 through the pawn

// Looks in all three slots of the key's bucket, because an installed move may land in slot 0 or in
// an always-replace slot. Returns null if the key is absent.
const TranspositionSlot* FindEntry(uint64_t key) {
  const TranspositionBucket& b = TranspositionTable[static_cast<uint32_t>(key) & TranspositionIndexMask];
  for (const TranspositionSlot& s : b.slots)
    if (s.key == key) return &s;
  return nullptr;
}
}  // namespace

TEST_F(TableFixture, PrincipalVariationBecomesHashMoves) {
  const int wtm = SetupFen(tree_, kStartFen);
  WipeHashTables();
  // Set after the wipe, which resets it to 0; the new entries are expected to carry age 5.
  HashGeneration = 5;
  const MoveCode line[3] = {kE2E4, kE7E5, kG1F3};
  // Keys of the positions along the line, each for its side to move.
  uint64_t keys[3];
  {
    // The line is played out on a copy, so that tree_ reaches InstallPrincipalVariation untouched
    // and can be compared with its own earlier state.
    SearchBlock* scratch = static_cast<SearchBlock*>(malloc(sizeof(SearchBlock)));
    memcpy(scratch, tree_, sizeof(SearchBlock));
    int side = wtm;
    for (int ply = 1; ply <= 3; ply++) {
      // Taken before the move is played: each key belongs to the position in which line[ply - 1]
      // is the move to try.
      keys[ply - 1] = side ? scratch->position.hash_key : ~scratch->position.hash_key;
      PlayMove(scratch, ply, line[ply - 1], side);
      side = !side;
    }
    free(scratch);
  }
  // The first position already has a slot-0 entry of this key: only its move
  // changes.
  TranspositionSlot& first = TranspositionTable[static_cast<uint32_t>(keys[0]) & TranspositionIndexMask].slots[0];
  first = {PackSlotWord(2, LOWER, kG1F3, 9, 40), keys[0]};

  tree_->pv[0].length = 3;
  // Moves in a variation start at index 1, the ply at which they are played; index 0 is not used
  // here.
  for (int i = 0; i < 3; i++) tree_->pv[0].moves[i + 1] = line[i];
  const BoardState before = tree_->position;
  const int rep_before = tree_->rep_index[1];
  InstallPrincipalVariation(tree_, wtm);
  EXPECT_TRUE(SamePosition(tree_->position, before));
  EXPECT_EQ(tree_->rep_index[1], rep_before);
  // Age, bound, draft and value of the existing entry survive, so no score is lost by installing a
  // move.
  EXPECT_EQ(first.word, PackSlotWord(2, LOWER, kE2E4, 9, 40));
  for (int i = 1; i < 3; i++) {
    const TranspositionSlot* s = FindEntry(keys[i]);
    ASSERT_NE(s, nullptr) << i;
    // Bound 0 and draft 0 make these entries carry a move and no usable score.
    EXPECT_EQ(s->word, PackSlotWord(5, 0, line[i], 0, 0)) << i;
    // With no entry of the same key to update, the move goes to the always-replace slot picked by
    // the key bit just above the index bits, and slot 0 is spared.
    EXPECT_EQ(s, &TranspositionTable[static_cast<uint32_t>(keys[i]) & TranspositionIndexMask]
                      .slots[1 + ((keys[i] >> TranspositionSizeLog2) & 1)]);
  }
  for (int ply = 1; ply <= 3; ply++) EXPECT_EQ(tree_->pv[ply].length, 3) << ply;
}

TEST_F(TableFixture, BogusVariationMoveStopsTheInstallation) {
  const int wtm = SetupFen(tree_, kStartFen);
  WipeHashTables();
  tree_->pv[0].length = 3;
  tree_->pv[0].moves[1] = kE2E4;
  // Comes second on purpose: the legal move before it must be installed, and the moves already
  // played must still be taken back afterwards.
  tree_->pv[0].moves[2] = kBogus;
  tree_->pv[0].moves[3] = kG1F3;
  const BoardState before = tree_->position;
  StdoutCapture capture;
  InstallPrincipalVariation(tree_, wtm);
  EXPECT_EQ(capture.Finish(),
            "ERROR, not installing bogus pv info at ply=2\n"
            "not installing from=0  to=40  piece=4\n"
            "pathlen=3\n");
  EXPECT_TRUE(SamePosition(tree_->position, before));
  const uint64_t key = tree_->position.hash_key;
  ASSERT_NE(FindEntry(key), nullptr);
  EXPECT_EQ(SlotMove(FindEntry(key)->word), kE2E4);
}

TEST_F(TableFixture, StartupAllocationFailureLeavesBothTablesAbsent) {
  free(TranspositionTable);
  TranspositionTable = nullptr;
  // The startup call is expected to build 2^16 = 65536 buckets from this. It is set again before
  // the second call, since the failure leaves the size variables changed.
  TranspositionSizeLog2 = 16;
  AllocatePawnHashTable(0);
  HashTableAllocator = FailingAllocator;
  DisplayOptions = 0xcff;
  StdoutCapture capture;
  AllocateHashTablesAtStartup();
  // The message appears once although both tables end up missing: the counts and the index mask
  // fall to 0 together with the pointers.
  EXPECT_EQ(capture.Finish(), "malloc() failed, not enough memory.\n");
  EXPECT_EQ(TranspositionTable, nullptr);
  EXPECT_EQ(TranspositionBucketCount, 0u);
  EXPECT_EQ(TranspositionIndexMask, 0u);
  EXPECT_EQ(PawnHashTable, nullptr);
  EXPECT_EQ(PawnHashEntryCount, 0u);

  HashTableAllocator = AllocateHashMemory;
  TranspositionSizeLog2 = 16;
  AllocateHashTablesAtStartup();
  EXPECT_EQ(TranspositionBucketCount, 65536u);
  EXPECT_EQ(PawnHashEntryCount, 32768u);
  EXPECT_EQ(TranspositionTable[77].slots[2].word, kWipedSlotWord);
  EXPECT_EQ(HashGeneration, 0);
}

TEST(HashMemory, LargeTablesStartOnAHugePageBoundaryAndSmallOnesAreMalloced) {
  constexpr size_t kHugePage = size_t{2} << 20;
  // Covers both sides of the 2 MiB threshold, plus a size just above it that does not fill whole
  // pages. Alignment is demanded only from 2 MiB upward.
  for (size_t bytes : {size_t{48}, kHugePage - 1, kHugePage, kHugePage + 48, 3 * kHugePage}) {
    auto* memory = static_cast<unsigned char*>(AllocateHashMemory(bytes));
    ASSERT_NE(memory, nullptr) << bytes;
    if (bytes >= kHugePage) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % kHugePage, 0u) << bytes;
    }
    memset(memory, 0x5a, bytes);  // every byte asked for is usable
    EXPECT_EQ(memory[bytes - 1], 0x5a);
    free(memory);
  }
  // A size that cannot be rounded up to whole huge pages is refused.
  EXPECT_EQ(AllocateHashMemory(~size_t{0} - 10), nullptr);
}
