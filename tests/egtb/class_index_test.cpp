// The class index functions on the worked positions, their index spaces and symmetries.
#include <gtest/gtest.h>

#include "egtb/egtb_classes.h"
#include "egtb/egtb_enum.h"
#include "egtb_test_support.h"

namespace {

// Men text with every rank turned over (e2 -> e7).
std::string TurnedOver(const char* text) {
  std::string t = text;
  // Each man takes four characters, letter, file, rank and a space, so the ranks stand at 2, 6, 10
  // and so on; '1' + '8' - '2' gives '7'. Men must be parted by exactly one space.
  for (size_t i = 2; i < t.size(); i += 4) t[i] = static_cast<char>('1' + '8' - t[i]);
  return t;
}

class ClassIndexTest : public ::testing::Test {
 protected:
  // Built once for the whole suite, before the first index is computed.
  static void SetUpTestSuite() { BuildEgtbEnumerationTables(); }
};

TEST_F(ClassIndexTest, WorkedExamples) {
  struct Case {
    const char *cls, *white, *black;
    int side;
    const char* ep;
    uint64_t index;
  } cases[] = {
      {"kpk", "Ke1 Pe2", "Ke8", 0, nullptr, 10487},
      {"kpk", "Ke1 Pe2", "Ke8", 1, nullptr, 10854},
      {"kpkp", "Kg1 Pe5", "Ka8 Pd5", 0, "d6", 3839856},
      {"kpkp", "Kg1 Pe5", "Ka8 Pd5", 0, nullptr, 253122},
      {"knpkp", "Kb1 Nh3 Pc4", "Kg8 Pd4", 1, "c3", 231622743},
      {"knpkp", "Kb1 Nh3 Pc4", "Kg8 Pd4", 1, nullptr, 15059525},
      {"kbnk", "Kf6 Bc4 Nd5", "Kh8", 1, nullptr, 47545},
      {"kbbnk", "Kd1 Bc1 Bf1 Ng1", "Kd8", 1, nullptr, 23028596},
      {"kbnkpp", "Kc1 Ba6 Nh7", "Ke8 Pd7 Pg6", 1, nullptr, 838862399},
      {"kbnkbn", "Kf3 Bg6 Ne4", "Kf8 Bg5 Nh5", 0, nullptr, 4295889832ull},
  };
  for (const Case& c : cases) {
    const int32_t ep = c.ep ? EgtbSquare(c.ep) : kNoEnPassant;
    EXPECT_EQ(EgtbIndexOf(c.cls, c.side, EgtbPosition(c.white, c.black, 0), ep, 0), c.index)
        << c.cls << " " << c.white << " / " << c.black << " side " << c.side;
    // The same position with the colours exchanged and the board turned over.
    const std::string white = TurnedOver(c.black), black = TurnedOver(c.white);
    // XOR with 56 flips the three rank bits and keeps the file: d6 is 43, and 43 ^ 56 = 19 is d3.
    // The marker for no square is passed on untouched.
    const int32_t turned_ep = ep == kNoEnPassant ? ep : ep ^ 56;
    // With invert 1 side A is Black, who now holds the men White had above, so both the side
    // number and the expected index stay the same.
    EXPECT_EQ(EgtbIndexOf(c.cls, c.side, EgtbPosition(white.c_str(), black.c_str(), 1), turned_ep, 1), c.index)
        << c.cls << " turned over";
  }
}

TEST_F(ClassIndexTest, IndexSpacesOfBothSides) {
  struct Case {
    const char* cls;
    uint64_t side0, side1;
  } cases[] = {
      {"kpk", 81664, 84012},
      {"knk", 26282, 28644},
      {"krk", 27036, 28644},
      {"kpkp", 3863492, 3863492},
      {"kppk", 1806671, 1912372},
      {"kbnk", 1550621, 1747284},
      {"kppkp", 84219362, 89391280},
      {"kpppk", 26061704, 28388716},
      {"knnknn", 1301488080, 1301488080},
      {"knpkpp", 5088408829ull, 4966717366ull},
      {"knpknp", 12972508017ull, 12972508017ull},
      {"kpppkp", 1196695344, 1348100424},
  };
  for (const Case& c : cases) {
    const int id = FindEgtbClass(c.cls);
    EXPECT_EQ(ClassIndexSpace(id, 0), c.side0) << c.cls;
    EXPECT_EQ(ClassIndexSpace(id, 1), c.side1) << c.cls;
  }
  uint64_t largest = 0;
  int largest_id = 0, largest_side = 0, above32 = 0;
  for (int id = 1; id <= kEgtbClassCount; id++)
    for (int side = 0; side < 2; side++) {
      const uint64_t space = ClassIndexSpace(id, side);
      // Counts index spaces, not classes: one class can add two, one for each side to move.
      // Indexes in such spaces do not fit 32 bits.
      if (space > (1ull << 32)) above32++;
      // On a tie the lower id, and within it side 0, would be kept.
      if (space > largest) largest = space, largest_id = id, largest_side = side;
    }
  EXPECT_EQ(above32, 366);
  EXPECT_STREQ(EgtbClassTable[largest_id].name, "kbnpkb");
  EXPECT_EQ(largest_side, 1);
  EXPECT_EQ(largest, 18096480000ull);
}

// With B to move, kbnkp has the bishop as the higher tail digit; kbnkpp (two men a side with a pawn) the knight.
TEST_F(ClassIndexTest, TailDigitOrderOfTheBishopAndKnight) {
  struct Case {
    const char *cls, *black;
    // Change of the index when the piece steps one file to the right. The lowest digit moves by 1,
    // the digit above it by the number of values the lowest can take: 64 squares less two kings,
    // one pawn and the other piece make 60 for kbnkp, and the second pawn of kbnkpp makes it 59.
    uint64_t bishopStep, knightStep;
  } cases[] = {{"kbnkp", "Kb8 Pa5", 60, 1}, {"kbnkpp", "Kb8 Pa5 Pb5", 1, 59}};
  for (const Case& c : cases) {
    const uint64_t base = EgtbIndexOf(c.cls, 1, EgtbPosition("Kg1 Bd3 Nf5", c.black, 0), kNoEnPassant, 0);
    // The subtraction is unsigned, so a step that lowered the index would wrap to a huge number
    // and fail.
    EXPECT_EQ(EgtbIndexOf(c.cls, 1, EgtbPosition("Kg1 Be3 Nf5", c.black, 0), kNoEnPassant, 0) - base, c.bishopStep)
        << c.cls;
    EXPECT_EQ(EgtbIndexOf(c.cls, 1, EgtbPosition("Kg1 Bd3 Ng5", c.black, 0), kNoEnPassant, 0) - base, c.knightStep)
        << c.cls;
  }
}

TEST_F(ClassIndexTest, ClassTableNamesAndFlags) {
  struct Named {
    int id;
    const char* name;
  } names[] = {{0, "kk"}, {1, "kpk"}, {6, "kpkp"}, {36, "kppkp"}, {146, "knnknn"}, {201, "kppkpp"}, {440, "kqqpkq"}};
  for (const Named& n : names) EXPECT_STREQ(EgtbClassTable[n.id].name, n.name);
  int symmetric = 0, wide = 0, split = 0;
  for (int id = 1; id <= kEgtbClassCount; id++) {
    // The tests index the table with the id that FindEgtbClass returns, so a record must stand at
    // the place its id names.
    EXPECT_EQ(EgtbClassTable[id].classId, id);
    symmetric += (EgtbClassTable[id].flags & kEgtbSymmetric) != 0;
    wide += (EgtbClassTable[id].flags & kEgtbWideEntries) != 0;
    split += (EgtbClassTable[id].flags & kEgtbSplitFiles) != 0;
  }
  EXPECT_EQ(symmetric, 19);
  EXPECT_EQ(wide, 64);
  EXPECT_EQ(split, 153);
  // kpkp has the same men on both sides but its own numbering for Black to move: the files rely on it.
  const EgtbClassRecord& kpkp = EgtbClassTable[FindEgtbClass("kpkp")];
  EXPECT_EQ(kpkp.flags, 0u);
  const EgtbLists l = EgtbPosition("Kg1 Pe5", "Ka8 Pc6", 0);
  // Both calls describe one position with Black to move: the second swaps the lists and makes
  // Black side A. Equal results would mean that one numbering serves both sides.
  EXPECT_NE(kpkp.indexFunction[1](l.a, l.b, kNoEnPassant, 0), kpkp.indexFunction[0](l.b, l.a, kNoEnPassant, 1));
  // Bare kings, id 0, lie outside the loop above and are not among the 19 symmetric classes.
  EXPECT_EQ(EgtbClassTable[0].flags, static_cast<uint32_t>(kEgtbSymmetric));
}

}  // namespace
