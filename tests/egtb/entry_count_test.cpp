// Entry counts of the class table against the unranker and the index spaces.
#include <gtest/gtest.h>

#include <cstdio>

#include "egtb/egtb_classes.h"
#include "egtb/egtb_enum.h"
#include "egtb/egtb_unrank.h"

namespace {

// Checks the entry counts stored in the class table from three directions: against literal values,
// against the size of each index space, and against a fresh derivation by the unranker. The random
// test also goes from index to position and back, so the unranker and the table's index functions
// must agree. The enumeration tables are built once, before the first test of the suite runs.
class EntryCountTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildEgtbEnumerationTables(); }
};

TEST_F(EntryCountTest, KnownCountsAndTheirIndexSpaces) {
  struct Case {
    const char* cls;
    uint64_t side0, side1;
  } cases[] = {{"kpk", 81664, 84012},
               {"knkn", 1603202, 1603202},
               {"krk", 27030, 28644},
               {"kbnk", 1550620, 1747284},
               {"kpppkq", 1537640536, 1733232160}};
  for (const Case& c : cases) {
    const EgtbClassRecord& r = EgtbClassTable[FindEgtbClass(c.cls)];
    EXPECT_EQ(r.entryCount[0], c.side0) << c.cls;
    EXPECT_EQ(r.entryCount[1], c.side1) << c.cls;
  }
  int equal = 0;
  // Class ids start at 1, and the last id is kEgtbClassCount itself.
  for (int id = 1; id <= kEgtbClassCount; id++)
    for (int side = 0; side < 2; side++) {
      const uint64_t count = EgtbClassTable[id].entryCount[side];
      EXPECT_GT(count, 0u) << EgtbClassTable[id].name;
      // An entry count is the largest index of a legal position plus one, so it may fall short of
      // the index space but not exceed it.
      EXPECT_LE(count, ClassIndexSpace(id, side)) << EgtbClassTable[id].name;
      if (count == ClassIndexSpace(id, side)) equal++;
    }
  EXPECT_EQ(equal, 703);
  // The largest split class: 16-bit entries, 2^30 a piece.
  const EgtbClassRecord& split = EgtbClassTable[FindEgtbClass("krbknp")];
  ASSERT_TRUE(split.flags & kEgtbWideEntries);
  // The shift gives 16, so the count lies from 16 * 2^30 up to just under 17 * 2^30.
  EXPECT_EQ((split.entryCount[0] >> 30) + 1, 17u);
}

TEST_F(EntryCountTest, RandomIndicesNumberBackWhenLegal) {
  // The fixed seed makes every run draw the same indices; the unsigned multiplication wraps modulo
  // 2^64.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  int legal = 0;
  for (int id = 1; id <= kEgtbClassCount; id++)
    for (int side = 0; side < 2; side++) {
      const uint64_t space = ClassIndexSpace(id, side);
      for (int i = 0; i < 64; i++) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The first draws come from the top, where the en-passant part and the entry count lie.
        const uint64_t index = i < 8 ? space - 1 - (state >> 40) % (space < 1000 ? 1 : 1000) : (state >> 11) % space;
        EgtbUnrankedPosition p;
        // Every index below the space must unrank, even when the position it gives turns out
        // illegal.
        ASSERT_TRUE(UnrankClassIndex(id, side, index, &p)) << EgtbClassTable[id].name << " " << index;
        if (!EgtbPositionIsLegal(id, side, p.squaresA, p.squaresB, p.epSquare, p.invert)) continue;
        const uint64_t back = EgtbClassTable[id].indexFunction[side](p.squaresA, p.squaresB, p.epSquare, p.invert);
        // A second capturer on the lower file takes the en-passant index of that capture.
        if (p.epSquare == kNoEnPassant) {
          EXPECT_EQ(back, index) << EgtbClassTable[id].name << " side " << side;
        }
        // En-passant positions count here too, though their index is not compared.
        legal++;
      }
    }
  // Guards against a run that passes because nearly all draws were skipped as illegal.
  EXPECT_GT(legal, 880 * 16);
}

// Derives every count anew for each class and side, where the first test pins only a few by value.
TEST_F(EntryCountTest, TableMatchesTheUnrankerSlow) {
  for (int id = 1; id <= kEgtbClassCount; id++)
    for (int side = 0; side < 2; side++)
      EXPECT_EQ(EgtbClassTable[id].entryCount[side], DeriveEntryCount(id, side))
          << EgtbClassTable[id].name << " side " << side;
}

}  // namespace
