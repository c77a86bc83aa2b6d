// Masks, attack tables and the magic slider lookups, checked against plain ray walks.
#include "board/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "board/types.h"
#include "test_support.h"

namespace {

// Squares number from a1 = 0 along the ranks to h8 = 63, so "e4" gives 3 * 8 + 4 = 28. The name is
// not checked, so it must be a lower-case file letter followed by a rank digit.
constexpr int Sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }
uint64_t Bit(const char* name) { return 1ULL << Sq(name); }
uint64_t Squares(std::initializer_list<const char*> names) {
  uint64_t set = 0;
  for (const char* n : names) set |= Bit(n);
  return set;
}

// Reference slider walk, independent of the table code.
uint64_t WalkSlider(int sq, uint64_t occupancy, bool bishop) {
  // Each pair is a file step and a rank step. Keeping the two apart lets the walk stop at the
  // board edge, where a single step on the square number could wrap onto the next rank.
  static const int kRook[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  static const int kBishop[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  const int(*dirs)[2] = bishop ? kBishop : kRook;
  uint64_t attacks = 0;
  for (int k = 0; k < 4; k++) {
    for (int f = sq % 8 + dirs[k][0], r = sq / 8 + dirs[k][1]; f >= 0 && f < 8 && r >= 0 && r < 8;
         f += dirs[k][0], r += dirs[k][1]) {
      // The square is added before the blocker test, so the first occupied square counts as
      // attacked whatever stands on it, and nothing behind it does.
      attacks |= 1ULL << (r * 8 + f);
      if (occupancy >> (r * 8 + f) & 1) break;
    }
  }
  return attacks;
}

// The k-th subset of mask: mask bit k (from the lowest) is set when bit k of j is.
uint64_t Subset(uint64_t mask, uint32_t j) {
  uint64_t occupancy = 0;
  // Clearing the lowest bit of mask each round keeps k in step with the bit that mask & -mask
  // picks out. With mask bits 1, 2 and 4 and j = 5 (binary 101), the result holds bits 1 and 4.
  for (int k = 0; mask; k++, mask &= mask - 1)
    if (j >> k & 1) occupancy |= mask & -mask;
  return occupancy;
}

class TablesTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the tests can read the global tables in any
  // order.
  static void SetUpTestSuite() { EnsureBoardTables(); }
};

TEST_F(TablesTest, SliderLookupsMatchRayWalkOnEveryMaskSubset) {
  for (int sq = 0; sq < 64; sq++) {
    for (int bishop = 0; bishop < 2; bishop++) {
      uint64_t mask = bishop ? BishopMask[sq] : RookMask[sq];
      int n = __builtin_popcountll(mask);
      // Counting j to 2^n visits each occupancy the mask can tell apart: 512 for a bishop on d4,
      // whose mask has 9 squares, and 4096 for a rook on a1 with 12.
      for (uint32_t j = 0; j < (1u << n); j++) {
        uint64_t occupancy = Subset(mask, j);
        uint64_t got = bishop ? BishopAttacks(sq, occupancy) : RookAttacks(sq, occupancy);
        ASSERT_EQ(got, WalkSlider(sq, occupancy, bishop))
            << (bishop ? "bishop" : "rook") << " sq " << sq << " occupancy " << std::hex << occupancy;
      }
    }
  }
}

// Catches a mask that leaves out a square that matters: arbitrary occupancies, not mask subsets.
TEST_F(TablesTest, SliderLookupsMatchRayWalkOnRandomBoards) {
  // The fixed seed makes a failure repeatable. It must not be zero, because the shifts and xors
  // below would then yield zero for ever.
  uint64_t s = 0x243f6a8885a308d3ULL;
  for (int i = 0; i < 20000; i++) {
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    // A bit survives only if it and the bit three places higher are both set. The shift brings in
    // zeros at the top, so f8, g8 and h8 stay empty on these boards.
    uint64_t occupancy = s & (s >> 3);  // about a quarter of the squares
    int sq = i & 63;
    ASSERT_EQ(BishopAttacks(sq, occupancy), WalkSlider(sq, occupancy, true)) << sq;
    ASSERT_EQ(RookAttacks(sq, occupancy), WalkSlider(sq, occupancy, false)) << sq;
    ASSERT_EQ(QueenAttacks(sq, occupancy), WalkSlider(sq, occupancy, true) | WalkSlider(sq, occupancy, false));
  }
}

TEST_F(TablesTest, SliderMasksShiftsAndSlices) {
  // Masks leave out the far edge squares, because a line ends there whether or not they are
  // occupied. From a1 the bishop mask is b2 to g7, and the rook mask is b1 to g1 with a2 to a7.
  EXPECT_EQ(BishopMask[Sq("a1")], 0x0040201008040200ULL);
  EXPECT_EQ(RookMask[Sq("a1")], 0x000101010101017eULL);
  // On these four squares the rook index is one bit shorter than the mask, which halves the slice:
  // a8 has 12 mask squares but 2^11 entries. Some occupancies then share an entry, which works
  // only if their attacks are equal; the subset test above checks that.
  const int reduced[] = {Sq("a8"), Sq("b8"), Sq("c8"), Sq("h8")};
  // One owner per table entry, with -1 for an entry no square has claimed yet.
  std::vector<int> bishop_owner(5248, -1), rook_owner(96256, -1);
  size_t bishop_total = 0, rook_total = 0;
  for (int sq = 0; sq < 64; sq++) {
    EXPECT_EQ(BishopShift[sq], 64 - __builtin_popcountll(BishopMask[sq])) << sq;
    bool is_reduced = std::find(std::begin(reduced), std::end(reduced), sq) != std::end(reduced);
    EXPECT_EQ(RookShift[sq], 64 - __builtin_popcountll(RookMask[sq]) + (is_reduced ? 1 : 0)) << sq;
    // Slices must lie inside the tables and not overlap.
    size_t bsize = size_t(1) << (64 - BishopShift[sq]), rsize = size_t(1) << (64 - RookShift[sq]);
    // These bounds are asserted rather than expected, since the loops below would otherwise index
    // past the owner vectors.
    ASSERT_LE(BishopTableStart[sq] + bsize, bishop_owner.size()) << sq;
    ASSERT_LE(RookTableStart[sq] + rsize, rook_owner.size()) << sq;
    for (size_t i = 0; i < bsize; i++) {
      ASSERT_EQ(bishop_owner[BishopTableStart[sq] + i], -1) << sq;
      bishop_owner[BishopTableStart[sq] + i] = sq;
    }
    for (size_t i = 0; i < rsize; i++) {
      ASSERT_EQ(rook_owner[RookTableStart[sq] + i], -1) << sq;
      rook_owner[RookTableStart[sq] + i] = sq;
    }
    bishop_total += bsize;
    rook_total += rsize;
  }
  // With every slice in bounds and none overlapping, a total equal to the table size means there
  // are no gaps either. Full rook slices would need 102400 entries; the four halved ones save 2048
  // + 2048 + 1024 + 1024, which leaves 96256.
  EXPECT_EQ(bishop_total, 5248u);
  EXPECT_EQ(rook_total, 96256u);
  EXPECT_EQ(BishopShift[Sq("d4")], 55);
  EXPECT_EQ(BishopShift[Sq("c3")], 57);
  EXPECT_EQ(RookShift[Sq("a1")], 52);
  EXPECT_EQ(RookShift[Sq("a8")], 53);
  EXPECT_EQ(RookShift[Sq("b8")], 54);
}

TEST_F(TablesTest, SliderEdgeCases) {
  uint64_t a1_rook = RookAttacks(Sq("a1"), 0);
  EXPECT_EQ(__builtin_popcountll(a1_rook), 14);
  EXPECT_EQ(a1_rook, (FileMask[0] | RankMask[0]) & ~Bit("a1"));
  EXPECT_EQ(__builtin_popcountll(BishopAttacks(Sq("d4"), 0)), 13);

  uint64_t d4 = RookAttacks(Sq("d4"), Bit("d6"));
  EXPECT_TRUE(d4 & Bit("d5"));
  EXPECT_TRUE(d4 & Bit("d6"));
  EXPECT_FALSE(d4 & Bit("d7"));
  EXPECT_FALSE(d4 & Bit("d8"));

  // Occupancy outside the mask (here the far edge squares) changes nothing.
  EXPECT_EQ(RookAttacks(Sq("a1"), Squares({"a8", "h1"})), a1_rook);
  // a1, h8, a7 and g1 are the ends of the diagonals through d4, while d5 and e4 lie on no diagonal
  // of it.
  EXPECT_EQ(BishopAttacks(Sq("d4"), Squares({"a1", "h8", "a7", "g1", "d5", "e4"})), BishopAttacks(Sq("d4"), 0));
  // A neighbouring blocker stops the line at once.
  EXPECT_EQ(QueenAttacks(Sq("h8"), Squares({"g8", "h7", "g7"})), Squares({"g8", "h7", "g7"}));
}

TEST_F(TablesTest, BitMasks) {
  // Index 64 stands for no square. Both entries are zero there, so ClearMask[64] is not the
  // complement of SetMask[64], and masking with it empties a set.
  EXPECT_EQ(SetMask[64], 0u);
  EXPECT_EQ(ClearMask[64], 0u);
  EXPECT_EQ(SetMask[Sq("e4")], Bit("e4"));
  EXPECT_EQ(ClearMask[Sq("e4")], ~Bit("e4"));
  EXPECT_EQ(RankMask[7], 0xff00000000000000ULL);
  EXPECT_EQ(FileMask[7], 0x8080808080808080ULL);
  // A zero byte has no lowest bit and gives 8, one past the valid range. 0x6c is 01101100 in
  // binary, so its lowest set bit is 2.
  EXPECT_EQ(LowestBitOfByte[0], 8);
  EXPECT_EQ(LowestBitOfByte[1], 0);
  EXPECT_EQ(LowestBitOfByte[0x80], 7);
  EXPECT_EQ(LowestBitOfByte[0x6c], 2);
  // The mask takes the neighbouring files on the pawn's own rank and the ranks directly above and
  // below. On the a-file only the b-file side is left, with no wrap to the h-file.
  EXPECT_EQ(PawnNeighbourMask[Sq("e4")], Squares({"d4", "f4", "d5", "f5", "d3", "f3"}));
  EXPECT_EQ(PawnNeighbourMask[Sq("a7")], Squares({"b7", "b8", "b6"}));
  EXPECT_EQ(AdjacentOnRankMask[Sq("h2")], Bit("g2"));
  // Pawns cannot stand on the first or last rank, so the entries there are empty.
  for (int f = 0; f < 8; f++) {
    EXPECT_EQ(PawnNeighbourMask[f], 0u);
    EXPECT_EQ(PawnNeighbourMask[56 + f], 0u);
    EXPECT_EQ(AdjacentOnRankMask[f], 0u);
    EXPECT_EQ(AdjacentOnRankMask[56 + f], 0u);
  }
}

TEST_F(TablesTest, PieceAttacks) {
  EXPECT_EQ(PawnAttacks[kWhite][Sq("e4")], Squares({"d5", "f5"}));
  EXPECT_EQ(PawnAttacks[kWhite][Sq("a2")], Bit("b3"));
  EXPECT_EQ(PawnAttacks[kWhite][Sq("h2")], Bit("g3"));
  EXPECT_EQ(PawnAttacks[kBlack][Sq("e4")], Squares({"d3", "f3"}));
  EXPECT_EQ(PawnAttacks[kBlack][Sq("a7")], Bit("b6"));
  for (int f = 0; f < 8; f++) {
    EXPECT_EQ(PawnAttacks[kWhite][56 + f], 0u);
    EXPECT_EQ(PawnAttacks[kBlack][f], 0u);
  }
  EXPECT_EQ(KnightAttacks[Sq("a1")], Squares({"b3", "c2"}));
  EXPECT_EQ(KnightAttacks[Sq("g7")], Squares({"e8", "e6", "f5", "h5"}));
  EXPECT_EQ(__builtin_popcountll(KnightAttacks[Sq("d4")]), 8);
  EXPECT_EQ(KingAttacks[Sq("h1")], Squares({"g1", "g2", "h2"}));
  EXPECT_EQ(__builtin_popcountll(KingAttacks[Sq("e5")]), 8);
  // A ray leaves out its starting square and runs to the board edge, so it is empty when the start
  // is already on that edge.
  EXPECT_EQ(Ray[kEast][Sq("f3")], Squares({"g3", "h3"}));
  EXPECT_EQ(Ray[kWest][Sq("b3")], Bit("a3"));
  EXPECT_EQ(Ray[kNorth][Sq("c6")], Squares({"c7", "c8"}));
  EXPECT_EQ(Ray[kSouth][Sq("c2")], Bit("c1"));
  EXPECT_EQ(Ray[kNorthWest][Sq("c6")], Squares({"b7", "a8"}));
  EXPECT_EQ(Ray[kNorthEast][Sq("f6")], Squares({"g7", "h8"}));
  EXPECT_EQ(Ray[kSouthEast][Sq("f3")], Squares({"g2", "h1"}));
  EXPECT_EQ(Ray[kSouthWest][Sq("c3")], Squares({"b2", "a1"}));
  EXPECT_EQ(Ray[kEast][Sq("h4")], 0u);
}

TEST_F(TablesTest, DirectionAndBetween) {
  EXPECT_EQ(BetweenSquares[Sq("a1")][Sq("h8")], Squares({"b2", "c3", "d4", "e5", "f6", "g7"}));
  // Unaligned or identical squares give all ones, while adjacent squares give zero. A test that
  // nothing stands in between therefore passes for neighbours but fails for unaligned squares on
  // any board with a piece on it.
  EXPECT_EQ(BetweenSquares[Sq("a1")][Sq("b3")], ~0ULL);
  EXPECT_EQ(BetweenSquares[Sq("e4")][Sq("e4")], ~0ULL);
  EXPECT_EQ(BetweenSquares[Sq("e4")][Sq("f5")], 0u);
  EXPECT_EQ(BetweenSquares[Sq("h1")][Sq("a8")], Squares({"g2", "f3", "e4", "d5", "c6", "b7"}));
  EXPECT_EQ(Direction[Sq("a1")][Sq("h8")], 9);
  EXPECT_EQ(Direction[Sq("h8")][Sq("a1")], -9);
  EXPECT_EQ(Direction[Sq("h1")][Sq("a8")], 7);
  EXPECT_EQ(Direction[Sq("a8")][Sq("h1")], -7);
  EXPECT_EQ(Direction[Sq("a3")][Sq("h3")], 1);
  EXPECT_EQ(Direction[Sq("c1")][Sq("c8")], 8);
  EXPECT_EQ(Direction[Sq("a1")][Sq("b3")], 0);
  EXPECT_EQ(Direction[Sq("e4")][Sq("e4")], 0);
  // h1 and a2 are "one step" apart only by wrapping around the board.
  EXPECT_EQ(Direction[Sq("h1")][Sq("a2")], 0);
  // The square numbers 15 and 8 differ by -7, which is also a diagonal step, but the two squares
  // share a rank and the step must be -1.
  EXPECT_EQ(Direction[Sq("h2")][Sq("a2")], -1);

  // Every aligned pair: the squares between are the overlap of the two rays facing each other.
  const int opposite[8] = {kWest, kEast, kSouth, kNorth, kSouthEast, kSouthWest, kNorthWest, kNorthEast};
  // Both arrays are indexed by the direction constants, in the order east, west, north, south,
  // north-west, north-east, south-east, south-west. Their order has to follow those constants.
  const int step[8] = {1, -1, 8, -8, 7, 9, -7, -9};
  for (int a = 0; a < 64; a++) {
    for (int d = 0; d < 8; d++) {
      for (uint64_t targets = Ray[d][a]; targets; targets &= targets - 1) {
        int b = __builtin_ctzll(targets);
        ASSERT_EQ(Direction[a][b], step[d]) << a << " " << b;
        // For b2 and e5, the north-east ray of the first and the south-west ray of the second
        // overlap in c3 and d4.
        ASSERT_EQ(BetweenSquares[a][b], Ray[d][a] & Ray[opposite[d]][b]) << a << " " << b;
        ASSERT_EQ(BetweenSquares[b][a], BetweenSquares[a][b]);
      }
    }
  }
}

TEST_F(TablesTest, PawnFileMasks) {
  EXPECT_EQ(AdjacentFilesMask[Sq("a5")], FileMask[1]);
  EXPECT_EQ(AdjacentFilesMask[Sq("e2")], FileMask[3] | FileMask[5]);
  // The mask covers the pawn's own and neighbouring files on the ranks ahead of it, so it is empty
  // on the last rank. The outpost masks below leave out the pawn's own file.
  EXPECT_EQ(PassedPawnMask[kWhite][Sq("e6")], Squares({"d7", "e7", "f7", "d8", "e8", "f8"}));
  EXPECT_EQ(PassedPawnMask[kBlack][Sq("a3")], Squares({"a2", "b2", "a1", "b1"}));
  EXPECT_EQ(PassedPawnMask[kWhite][Sq("c8")], 0u);
  EXPECT_EQ(OutpostMask[kWhite][Sq("h6")], Squares({"g7", "g8"}));
  EXPECT_EQ(OutpostMask[kBlack][Sq("d3")], Squares({"c2", "e2", "c1", "e1"}));
  // These are indexed by file, not square. They take up to two files on the named side, on the
  // sixth and seventh ranks for White and the second and third for Black; right means towards the
  // h-file for both colours.
  EXPECT_EQ(HiddenPassedRightMask[kWhite][0], Squares({"b7", "c7", "b6", "c6"}));
  EXPECT_EQ(HiddenPassedLeftMask[kWhite][1], Squares({"a7", "a6"}));
  EXPECT_EQ(HiddenPassedRightMask[kWhite][7], 0u);
  EXPECT_EQ(HiddenPassedLeftMask[kBlack][7], Squares({"g2", "f2", "g3", "f3"}));
  EXPECT_EQ(HiddenPassedRightMask[kBlack][6], Squares({"h2", "h3"}));
  EXPECT_EQ(EnPassantNeighbours[Sq("a5")], Bit("b5"));
  EXPECT_EQ(EnPassantNeighbours[Sq("e4")], Squares({"d4", "f4"}));
  EXPECT_EQ(EnPassantNeighbours[Sq("e3")], 0u);
  EXPECT_EQ(EnPassantNeighbours[Sq("e6")], 0u);
  // This is the rank a pawn reaches with the first half of a double step: the third for White, the
  // sixth for Black.
  EXPECT_EQ(DoublePushRankMask[kBlack], RankMask[5]);
  EXPECT_EQ(DoublePushRankMask[kWhite], RankMask[2]);
}

TEST_F(TablesTest, OutsidePassedTable) {
  // Turns file letters into a set with bit 0 for the a-file, so "ah" becomes 0x81.
  auto files = [](const char* letters) {
    unsigned set = 0;
    for (const char* c = letters; *c; c++) set |= 1u << (*c - 'a');
    return set;
  };
  struct Case {
    const char* passed;
    const char* others;
    int expected;
  } cases[] = {
      {"a", "cd", 1}, {"ah", "de", 2}, {"a", "", 1},   {"ah", "", 2},   {"b", "c", 0},   {"", "", 0},    {"", "d", 0},
      {"h", "ef", 1}, {"h", "fg", 0},  {"abc", "", 2}, {"ab", "bh", 0}, {"ag", "ce", 2}, {"cd", "a", 1},
  };
  // In these cases a wing scores one when its outermost passed file lies at least two files beyond
  // every other pawn file: a and g against c and e give 2, h against f and g gives 0. With no
  // other files, one passed file gives 1 and several give 2.
  for (const Case& c : cases)
    EXPECT_EQ(OutsidePassedTable[files(c.passed)][files(c.others)], c.expected)
        << "P={" << c.passed << "} Q={" << c.others << "}";
}

TEST_F(TablesTest, PawnSquareMask) {
  // The first index is the pawn's side, the second the side to move. A black pawn on e2 is one
  // move from e1, so the king must be within one file and rank of e1.
  EXPECT_EQ(PawnSquareMask[kBlack][kBlack][Sq("e2")], Squares({"d1", "e1", "f1", "d2", "e2", "f2"}));
  // With the defender to move the square grows by one rank and file.
  EXPECT_EQ(PawnSquareMask[kBlack][kWhite][Sq("e2")],
            (RankMask[0] | RankMask[1] | RankMask[2]) &
                (FileMask[2] | FileMask[3] | FileMask[4] | FileMask[5] | FileMask[6]));
  // a2 counts its double step: five moves to a8.
  uint64_t a_to_f = FilesAToCMask | FileMask[3] | FileMask[4] | FileMask[5];
  EXPECT_EQ(PawnSquareMask[kWhite][kWhite][Sq("a2")], a_to_f & ~(RankMask[0] | RankMask[1]));
  EXPECT_EQ(PawnSquareMask[kWhite][kBlack][Sq("a2")], (a_to_f | FileMask[6]) & ~RankMask[0]);
  // From a3 the pawn also needs five single steps to a8, so its square equals that of a2.
  EXPECT_EQ(PawnSquareMask[kWhite][kWhite][Sq("a3")], PawnSquareMask[kWhite][kWhite][Sq("a2")]);
  // Swapping the bytes reverses the ranks and keeps the files, which maps White's h2 onto Black's
  // h7.
  EXPECT_EQ(PawnSquareMask[kBlack][kBlack][Sq("h7")], __builtin_bswap64(PawnSquareMask[kWhite][kWhite][Sq("h2")]));
  for (int side = 0; side < 2; side++)
    for (int m = 0; m < 2; m++)
      for (int f = 0; f < 8; f++) {
        EXPECT_EQ(PawnSquareMask[side][m][f], 0u);
        EXPECT_EQ(PawnSquareMask[side][m][56 + f], 0u);
      }
}

// The builders may run again (tests, a second start-up path) and must reproduce the same tables.
TEST_F(TablesTest, RebuildingGivesTheSameTables) {
  // Copies the raw bytes of the listed tables, so the comparison below covers each entry exactly.
  auto snapshot = [] {
    std::vector<unsigned char> v;
    auto add = [&v](const void* p, size_t bytes) {
      const auto* b = static_cast<const unsigned char*>(p);
      v.insert(v.end(), b, b + bytes);
    };
    add(SetMask, sizeof SetMask);
    add(ClearMask, sizeof ClearMask);
    add(PawnNeighbourMask, sizeof PawnNeighbourMask);
    add(BetweenSquares, sizeof BetweenSquares);
    add(Direction, sizeof Direction);
    add(OutsidePassedTable, sizeof OutsidePassedTable);
    add(PawnSquareMask, sizeof PawnSquareMask);
    add(BishopTableStart, sizeof BishopTableStart);
    add(RookTableStart, sizeof RookTableStart);
    add(BishopAttackTable, sizeof BishopAttackTable);
    add(RookAttackTable, sizeof RookAttackTable);
    return v;
  };
  auto before = snapshot();
  // The builders write into the same global arrays that are already filled. One that merged with
  // old contents, or carried on from an old start offset, would show up as a difference.
  BuildSliderAttackTables();
  BuildBitMaskTables();
  BuildAttackTables();
  BuildPawnStructureMasks();
  EXPECT_TRUE(before == snapshot());
}

}  // namespace
