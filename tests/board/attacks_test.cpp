/*
 * Checks exchange scores, attack sets, pins and bit scans against answers worked out by hand. The
 * board tests load a position into the block from TestBlock() and then query it, so each SetupFen
 * call must come before the expectations that depend on it.
 */
#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/bits.h"
#include "test_support.h"

namespace {

// Reads just two characters, so it also works in the middle of a string of joined squares; "e4"
// becomes SquareAt(4, 3).
int Square(const char* name) { return SquareAt(name[0] - 'a', name[1] - '1'); }

TEST(StaticExchange, ScoresOfKnownExchanges) {
  // Scores are from the capturer's view: a knight for a pawn is 300 - 100 = 200, and a queen for a
  // pawn is 100 - 900 = -800. In the x-ray case, missing the rook on e1 would give 500 - 500 = 0.
  SearchBlock* tree = TestBlock();
  const struct {
    const char* fen;
    const char* from;
    const char* to;
    int side;
    int expected;
  } cases[] = {
      {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - -", "e4", "d5", 1, 200},    // pawn takes defended knight
      {"4k3/8/2p5/3p4/8/8/8/3QK3 w - -", "d1", "d5", 1, -800},    // queen takes defended pawn
      {"4q1k1/8/8/4r3/8/8/4R3/4R1K1 w - -", "e2", "e5", 1, 500},  // x-ray rook behind the capturer
      {"4k3/8/8/3r4/8/8/8/3RK3 w - -", "d1", "d5", 1, 500},       // undefended rook
      {"4k3/8/8/8/8/8/4p3/3QK3 w - -", "e1", "e2", 1, 100},       // king takes undefended pawn
  };
  for (const auto& c : cases) {
    SetupFen(tree, c.fen);
    EXPECT_EQ(StaticExchangeScore(tree, Square(c.from), Square(c.to), c.side), c.expected) << c.fen;
  }
}

TEST(Attacks, AttackersAndSquareAttacks) {
  SearchBlock* tree = TestBlock();
  SetupFen(tree, "4k3/8/8/3n4/8/2B5/8/R3K3 w - -");
  // The result holds attackers of both colours, here a white bishop and a black knight.
  EXPECT_EQ(AttackersOfSquare(tree, Square("b4")), SetMask[Square("c3")] | SetMask[Square("d5")]);
  EXPECT_EQ(IsSquareAttackedBy(tree, Square("a8"), kWhite), 1);
  EXPECT_EQ(IsSquareAttackedBy(tree, Square("e2"), kBlack), 0);
  EXPECT_EQ(IsSquareAttackedBy(tree, Square("e3"), kBlack), 1);
}

TEST(Attacks, PinsAlongEveryKindOfLine) {
  SearchBlock* tree = TestBlock();
  SetupFen(tree, "4k3/4r3/8/8/1b6/8/3N4/r1B1K3 w - -");
  EXPECT_EQ(IsPinnedToOwnKing(tree, kWhite, Square("d2")), 1);  // diagonal b4-e1
  EXPECT_EQ(IsPinnedToOwnKing(tree, kWhite, Square("c1")), 1);  // rank a1-e1
  SetupFen(tree, "4k3/4r3/8/8/8/8/4N3/4K3 w - -");
  EXPECT_EQ(IsPinnedToOwnKing(tree, kWhite, Square("e2")), 1);  // file
  // The black knight on e3 stops the queen's line before it reaches e2.
  SetupFen(tree, "4k3/4q3/8/8/8/4n3/4N3/4K3 w - -");
  EXPECT_EQ(IsPinnedToOwnKing(tree, kWhite, Square("e2")), 0);  // another man in between
  SetupFen(tree, "4k3/8/8/8/8/8/3N4/4K3 w - -");
  EXPECT_EQ(IsPinnedToOwnKing(tree, kWhite, Square("d2")), 0);
}

// The pinned set holds exactly the men IsPinnedToOwnKing names, on lines of
// every kind, and nothing where a second man, an enemy man or a slider of the
// wrong kind stands on the line.
TEST(Attacks, PinnedMenAgreeWithThePerSquareTest) {
  SearchBlock* tree = TestBlock();
  const struct {
    const char* fen;
    int side;
    const char* pinned;  // squares, concatenated
  } cases[] = {
      {"4k3/4r3/8/8/1b6/8/3N4/r1B1K3 w - -", kWhite, "d2c1"}, {"4k3/4r3/8/8/8/8/4N3/4K3 w - -", kWhite, "e2"},
      {"4k3/4q3/8/8/8/4n3/4N3/4K3 w - -", kWhite, ""},        {"4k3/4q3/8/8/8/4N3/4N3/4K3 w - -", kWhite, ""},
      {"4k3/8/8/8/1r6/8/3N4/4K3 w - -", kWhite, ""},          {"4k3/8/8/8/8/8/1b1Q1K2/8 w - -", kWhite, ""},
      {"4k3/8/8/8/1b6/2p5/3N4/4K3 w - -", kWhite, ""},        {"4k3/3p4/8/1B6/8/8/8/4K3 b - -", kBlack, "d7"},
      {"Q2nk3/5p2/8/7B/8/8/8/4K3 b - -", kBlack, "d8f7"},
  };
  for (const auto& c : cases) {
    SetupFen(tree, c.fen);
    uint64_t expected = 0;
    // Steps two characters per square; an empty string leaves the expected set empty.
    for (const char* sq = c.pinned; *sq; sq += 2) expected |= SetMask[Square(sq)];
    EXPECT_EQ(PinnedMen(tree, c.side), expected) << c.fen;
    // Walks all the side's men, not just the pinned ones, so a man wrongly reported as pinned
    // fails too.
    uint64_t men = tree->position.bitboards[c.side][0];
    for (; men; men &= men - 1) {
      const int sq = LowestBitIndex(men);
      EXPECT_EQ(IsPinnedToOwnKing(tree, c.side, sq), (expected >> sq) & 1) << c.fen << " square " << sq;
    }
  }
}

TEST(Bits, EmptySetAndExtremes) {
  // An empty set gives 64, one past the last square, so it cannot be mistaken for bit 0.
  EXPECT_EQ(LowestBitIndex(0), 64);
  EXPECT_EQ(HighestBitIndex(0), 64);
  EXPECT_EQ(CountBits(0), 0);
  EXPECT_EQ(LowestBitIndex(0x8000000000000001ULL), 0);
  EXPECT_EQ(HighestBitIndex(0x8000000000000001ULL), 63);
  EXPECT_EQ(CountBits(~0ULL), 64);
}

}  // namespace
