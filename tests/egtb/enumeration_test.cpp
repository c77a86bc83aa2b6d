// King-pair numbers, square ordinals, set totals and the kernels.
#include <gtest/gtest.h>

#include "egtb/egtb_enum.h"

namespace {

int Sq(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

class EnumerationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildEgtbEnumerationTables(); }
};

TEST_F(EnumerationTest, KingPairTablesNumberTheirFirstAndLastPairs) {
  struct Case {
    int table, pairs;
    const char *first0, *second0, *firstLast, *secondLast;
  } cases[] = {{kPawnlessPairs, kPawnlessPairCount, "a1", "c1", "d4", "h8"},
               {kPawnPairs, kPawnPairCount, "a1", "c1", "d8", "h8"}};
  for (const Case& c : cases) {
    int numbered = 0, largest = -1;
    for (int a = 0; a < 64; a++)
      for (int b = 0; b < 64; b++)
        if (KingPairIndex[c.table][a][b] != kPairNotNumbered)
          numbered++, largest = std::max<int>(largest, KingPairIndex[c.table][a][b]);
    EXPECT_EQ(numbered, c.pairs);
    EXPECT_EQ(largest, c.pairs - 1);
    EXPECT_EQ(KingPairIndex[c.table][Sq(c.first0)][Sq(c.second0)], 0);
    EXPECT_EQ(KingPairIndex[c.table][Sq(c.firstLast)][Sq(c.secondLast)], c.pairs - 1);
  }
  // On the diagonal the second king stays on or below it; next to the first king nothing is numbered.
  EXPECT_EQ(KingPairIndex[kPawnlessPairs][Sq("b2")][Sq("b8")], kPairNotNumbered);
  EXPECT_NE(KingPairIndex[kPawnlessPairs][Sq("b1")][Sq("b8")], kPairNotNumbered);
  EXPECT_EQ(KingPairIndex[kPawnPairs][Sq("d4")][Sq("e5")], kPairNotNumbered);
  EXPECT_EQ(KingPairIndex[kPawnPairs][Sq("e1")][Sq("a8")], kPairNotNumbered);
}

TEST_F(EnumerationTest, OrdinalCountsLeaveOutTheKingAndContactSquares) {
  EXPECT_EQ(SquareOrdinalCounts[kKindPawn][Sq("h8")], 47);  // g7 attacks h8
  EXPECT_EQ(SquareOrdinalCounts[kKindKnight][Sq("a1")], 61);
  for (int e = 0; e < 64; e++) EXPECT_EQ(SquareOrdinalCounts[kKindUntestedPawn][e], (e >= 8 && e < 56) ? 47 : 48);
  const uint8_t* c3 = SquareOrdinalTable[kKindKnight] + Sq("c3") * 64;
  EXPECT_EQ(c3[Sq("b1")], kNoOrdinal);
  EXPECT_EQ(c3[Sq("c3")], kNoOrdinal);
  EXPECT_EQ(c3[Sq("a3")], 12);
  const uint8_t* wrap = SquareOrdinalTable[kKindPawn] + Sq("a5") * 64;
  EXPECT_NE(wrap[Sq("h3")], kNoOrdinal);  // h3 + 9 is a5 only by wrapping round the board
  EXPECT_EQ(wrap[Sq("b4")], kNoOrdinal);
}

TEST_F(EnumerationTest, SetTotalsMatchTheKnownSizes) {
  struct Case {
    int k1, k2, k3, table;
    uint64_t total;
  } cases[] = {
      {kKindPawn, kKindNone, kKindNone, kPawnPairs, 81664},
      {kKindUntestedPawn, kKindNone, kKindNone, kPawnPairs, 84012},
      {kKindKnight, kKindNone, kKindNone, kPawnPairs, 102748},
      {kKindKnight, kKindNone, kKindNone, kPawnlessPairs, 26282},
      {kKindRook, kKindNone, kKindNone, kPawnlessPairs, 27036},
      {kKindPawn, kKindPawn, kKindNone, kPawnPairs, 1806671},
      {kKindKnight, kKindPawn, kKindNone, kPawnPairs, 4648581},
      {kKindBishop, kKindKnight, kKindNone, kPawnlessPairs, 1550621},
      {kKindRook, kKindRook, kKindNone, kPawnlessPairs, 777639},
      {kKindPawn, kKindPawn, kKindPawn, kPawnPairs, 26061704},
      {kKindRook, kKindBishop, kKindKnight, kPawnPairs, 354930000},
  };
  for (const Case& c : cases) {
    const int set = FindPieceSet(c.k1, c.k2, c.k3);
    ASSERT_GE(set, 0);
    EXPECT_EQ(PieceSetTotal[set][c.table], c.total) << c.k1 << c.k2 << c.k3;
  }
  int tables = 0;
  uint64_t largest = 0;
  for (int set = 0; set < kPieceSetCount; set++)
    for (int table = 0; table < 2; table++)
      if (PieceSetOffsets[set][table]) tables++, largest = std::max(largest, PieceSetTotal[set][table]);
  EXPECT_EQ(tables, kPieceSetTableCount);
  EXPECT_EQ(largest, 354930000u);
}

TEST_F(EnumerationTest, KnightKernelSkipsTheNumberedKing) {
  const int set = FindPieceSet(kKindKnight, kKindNone, kKindNone);
  EXPECT_EQ(PieceSetOffsets[set][kPawnlessPairs][12], 693u);
  EXPECT_EQ(KingPairIndex[kPawnlessPairs][Sq("a1")][Sq("c3")], 12);
  PieceSetIndexKernel kernel = FindPieceSetKernel(set, kPawnlessPairs, false);
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(kernel(Sq("a1"), Sq("a3"), 0, 0, Sq("c3")), 704u);
  // The squares before a3 given c3, with a1 closed up: b1 is a knight's move away and not passed.
  EXPECT_EQ(kernel(Sq("a1"), Sq("c1"), 0, 0, Sq("c3")), 693u);
}

TEST_F(EnumerationTest, KernelMembersExistExactlyForTheListedSets) {
  int members = 0;
  for (int set = 0; set < kPieceSetCount; set++)
    for (int table = 0; table < 2; table++)
      for (int turned = 0; turned < 2; turned++)
        if (FindPieceSetKernel(set, table, turned)) members++;
  // 108 members, ten of them identical to another (the second pawn-table member of N B R Q, NN .. RR).
  EXPECT_EQ(members, 98);
  const int p = FindPieceSet(kKindPawn, kKindNone, kKindNone);
  const int turned_up = FindPieceSetKernel(p, kPawnPairs, true)(Sq("d8"), Sq("d7"), 0, 0, Sq("d1"));
  EXPECT_EQ(turned_up, FindPieceSetKernel(p, kPawnPairs, false)(Sq("d1"), Sq("d2"), 0, 0, Sq("d8")));
}

TEST_F(EnumerationTest, LikeMenInAnyOrder) {
  const int nnn = FindPieceSet(kKindKnight, kKindKnight, kKindKnight);
  const int rpp = FindPieceSet(kKindRook, kKindPawn, kKindPawn);
  PieceSetIndexKernel k3 = FindPieceSetKernel(nnn, kPawnlessPairs, false);
  PieceSetIndexKernel kp = FindPieceSetKernel(rpp, kPawnPairs, false);
  const uint32_t a = Sq("e5"), b = Sq("g2"), c = Sq("h8");
  EXPECT_EQ(k3(0, a, b, c, 18), k3(0, c, a, b, 18));
  EXPECT_EQ(k3(0, a, b, c, 18), k3(0, b, c, a, 18));
  EXPECT_EQ(kp(1, 40, Sq("c5"), Sq("f3"), 60), kp(1, 40, Sq("f3"), Sq("c5"), 60));
}

TEST_F(EnumerationTest, EnPassantRangesAndCapturerChoice) {
  struct Range {
    int mover, other;
    uint32_t range;
  } ranges[] = {{1, 1, 14}, {2, 1, 616}, {1, 2, 616}, {2, 2, 26488}, {3, 1, 13244}, {1, 3, 13244}};
  for (const Range& r : ranges) EXPECT_EQ(EnPassantKernelRange(r.mover, r.other), r.range);
  // Side 0: the pawn on d5 has just come from d7 (e = d6); capturers on c5 and e5.
  EnPassantIndexKernel two = FindEnPassantKernel(0, 2, 1);
  const uint32_t other[1] = {static_cast<uint32_t>(Sq("d5"))};
  const uint32_t both[2] = {static_cast<uint32_t>(Sq("e5")), static_cast<uint32_t>(Sq("c5"))};
  const uint32_t value = two(both, other, Sq("d6"));
  EXPECT_EQ(value % 14, 6u + 3u);                                  // the lower file, c5, is the capturer
  EXPECT_EQ(value / 14, static_cast<uint32_t>(Sq("e5") - 8 - 2));  // the capture squares c5 and d5 lie below e5
  EnPassantIndexKernel one = FindEnPassantKernel(0, 1, 1);
  const uint32_t e5[1] = {static_cast<uint32_t>(Sq("e5"))};
  EXPECT_EQ(one(e5, other, Sq("d6")), 3u);
  const uint32_t h5[1] = {static_cast<uint32_t>(Sq("h5"))};
  const uint32_t a5[1] = {static_cast<uint32_t>(Sq("a5"))};
  EXPECT_EQ(one(a5, h5, Sq("h6")), 6u + 7u);  // a5 does not wrap round to capture on h6
}

}  // namespace
