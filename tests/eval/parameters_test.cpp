#include <gtest/gtest.h>

#include "board/score.h"
#include "control/control_test_support.h"
#include "eval/parameters.h"
#include "eval_test_support.h"

namespace {

std::string Listing() {
  StdoutCapture capture;
  ListPersonalityParameters();
  return capture.Finish();
}

// Restores a row's values when the test ends.
class RowGuard {
 public:
  explicit RowGuard(int row) : row_(row) {
    const PersonalityParameter& p = PersonalityParameterTable[row];
    saved_.assign(p.value, p.value + ParameterRowValueCount(row));
  }
  ~RowGuard() { StorePersonalityParameter(row_, saved_.data(), static_cast<int>(saved_.size())); }

 private:
  int row_;
  std::vector<int32_t> saved_;
};

}  // namespace

TEST(ParameterTable, RowsHaveTheirShapes) {
  for (int row = 0; row < kParameterRows; row++) {
    const PersonalityParameter& p = PersonalityParameterTable[row];
    if (!p.description) continue;
    EXPECT_LE(row, 113);
    EXPECT_EQ(strlen(p.description), 37u) << row;
    const int expected_size[] = {0, 0, 2, 256, 128, -1, 32, -1, -1};
    if (p.kind != kParamArray) {
      EXPECT_EQ(p.size, expected_size[p.kind]) << row;
    }
    EXPECT_EQ(p.value == nullptr, p.kind == kParamHeading) << row;
  }
  EXPECT_EQ(PersonalityParameterTable[94].size, 16);
  EXPECT_EQ(PersonalityParameterTable[53].size, 8);
  EXPECT_EQ(PersonalityParameterTable[54].size, 4);
  // The built-in Black tables are White's mirrored top to bottom.
  EXPECT_EQ(PawnSquares.v[0][1][SquareAt(3, 1)], -12);
  EXPECT_EQ(PawnSquares.v[0][0][SquareAt(3, 6)], -12);
  EXPECT_EQ(PassedPawnRank.v[1][0][1], 200);
  EXPECT_EQ(KingSquaresQueenSide.v[1][SquareAt(0, 6)], 40);
}

TEST(ParameterListing, PrintsEveryRowExactly) {
  const std::string listing = Listing();
  EXPECT_EQ(listing, ReadTextFile(VORLAN_TEST_DATA "/eval_parameter_listing.txt"));
  // A few lines written out from the format rules themselves.
  for (const char* line : {
           "\n==================================================\n"
           "=         search options                         =\n"
           "==================================================\n"
           "  1  check extension                             1\n",
           " 22  wtm bonus                                   5 (mg)       8 (eg)\n",
           " 33  passed pawn [rank]                   \n"
           "    ----------- Middlegame -----------       ------------- Endgame -----------\n"
           "      0 200 120  80  20   0   0   0   |     |    0 200 120  80  20   0   0   0 \n",
           " 94  king safety pawn-shield vector       \n  0   7  14  21 \n",
           "      0   0   0 -12 -12   0   0   0   |  2  |    0   0   0 -12 -12   0   0   0 \n",
           "    ----------------------------------       ---------------------------------\n"
           "      a   b   c   d   e   f   g   h              a   b   c   d   e   f   g   h\n",
           "113  development not castled                    20\n\n",
       })
    EXPECT_NE(listing.find(line), std::string::npos) << line;
}

TEST(ParameterListing, RowsSixtyThreeAndSixtyFourShareTheirValues) {
  RowGuard guard(63);
  SearchBlock* tree = TestBlock();
  const char* pair = "4k3/pppppppp/8/8/8/8/PPPPPPPP/2B1KB2 w - - 0 1";
  const char* single = "4k3/pppppppp/8/8/8/8/PPPPPPPP/4KB2 w - - 0 1";
  const int pair_before = EvaluateFen(tree, pair);
  const int single_before = EvaluateFen(tree, single);
  const int32_t values[4] = {5, 6, 7, 8};
  EXPECT_EQ(StorePersonalityParameter(63, values, 4), 0);
  const std::string listing = Listing();
  EXPECT_NE(listing.find(" 63  bishop mobility/square table         \n  5   6   7   8 \n"), std::string::npos);
  EXPECT_NE(listing.find(" 64  bishop mobility/square (pair)        \n  5   6   7   8 \n"), std::string::npos);
  // Two bishops keep the fixed pair weights; a lone bishop (on f1, ring 0)
  // gains 5 - 1 in both phases.
  EXPECT_EQ(EvaluateFen(tree, pair), pair_before);
  EXPECT_EQ(EvaluateFen(tree, single), single_before + 4);
}

TEST(ParameterTable, StoreClampsAndRejects) {
  RowGuard guard94(94);
  RowGuard guard22(22);
  const int32_t two[2] = {7, 9};
  EXPECT_EQ(StorePersonalityParameter(22, two, 2), 0);
  EXPECT_EQ(WtmBonus[0], 7);
  EXPECT_EQ(WtmBonus[1], 9);
  EXPECT_EQ(StorePersonalityParameter(22, two, 1), -1);   // wrong count
  EXPECT_EQ(StorePersonalityParameter(30, two, 1), -1);   // heading
  EXPECT_EQ(StorePersonalityParameter(200, two, 1), -1);  // empty slot
  EXPECT_EQ(StorePersonalityParameter(-1, two, 1), -1);

  // Values that would overflow the king-safety products are clamped, and the
  // table is rebuilt at once: an entry inside the evaluation's bound follows
  // the formula, one beyond it (54360 here) is held at the bound.
  int32_t huge[16];
  for (int i = 0; i < 16; i++) huge[i] = 2000000000;
  EXPECT_EQ(StorePersonalityParameter(94, huge, 16), 16);
  EXPECT_EQ(KingSafetyShieldVector[15], kParameterValueLimit);
  EXPECT_EQ(KingSafetyTable[15][0], ((((kParameterValueLimit + 100) * 100) / 100) * 180 - 18000) / 100);
  EXPECT_GT(((((kParameterValueLimit + 100) * 300) / 100) * 180 - 18000) / 100, kEvaluationLimit);
  EXPECT_EQ(KingSafetyTable[15][15], kEvaluationLimit);
}

TEST(ParameterTable, BuiltInValuesLieInsideTheirRanges) {
  for (int row = 0; row < kParameterRows; row++) {
    const PersonalityParameter& p = PersonalityParameterTable[row];
    for (int i = 0; i < ParameterRowValueCount(row); i++)
      EXPECT_EQ(ClampToParameterRange(p.range, p.value[i]), p.value[i]) << row << "[" << i << "]";
    if (!p.value) continue;
    // The search settings refuse; the evaluation rows keep the overflow limit.
    const bool setting = row >= 1 && row <= 7;
    EXPECT_EQ(p.range.rule, setting ? RangeRule::kRefuse : RangeRule::kClamp) << row;
    if (!setting) {
      EXPECT_EQ(p.range.low, kEvaluationValueRange.low) << row;
      EXPECT_EQ(p.range.high, kEvaluationValueRange.high) << row;
    }
  }
}

// No setting may deepen the tree: reductions, margins and distances are never
// negative, and a check extension never exceeds the ply it replaces.
TEST(ParameterTable, SearchSettingsCannotDeepenTheTree) {
  for (int row = 1; row <= 7; row++) EXPECT_GE(PersonalityParameterTable[row].range.low, 0) << row;
  EXPECT_LE(PersonalityParameterTable[1].range.high, 1);
}

TEST(ParameterTable, SearchSettingsRefuseValuesOutsideTheirRanges) {
  for (int row = 1; row <= 7; row++) {
    RowGuard guard(row);
    const ParameterRange range = PersonalityParameterTable[row].range;
    int32_t& live = PersonalityParameterTable[row].value[0];
    for (const int32_t v : {range.low, range.high}) {
      EXPECT_EQ(StorePersonalityParameter(row, &v, 1), 0) << row << " " << v;
      EXPECT_EQ(live, v) << row;
    }
    for (const int32_t v : {range.low - 1, range.high + 1, -kParameterValueLimit - 1}) {
      EXPECT_EQ(FirstRefusedParameterValue(row, &v, 1), 0) << row << " " << v;
      EXPECT_EQ(StorePersonalityParameter(row, &v, 1), kParameterValueRefused) << row << " " << v;
      EXPECT_EQ(live, range.high) << row;
    }
  }
  // An evaluation row takes any value and clamps it.
  const int32_t far = -2000000000;
  EXPECT_EQ(FirstRefusedParameterValue(23, &far, 1), -1);
}

TEST(ParameterTable, KingSafetyTableFromBuiltInRows) {
  EXPECT_EQ(KingSafetyTable[0][0], 0);
  EXPECT_EQ(KingSafetyTable[0][15], 360);
  EXPECT_EQ(KingSafetyTable[8][8], 189);
  EXPECT_EQ(KingSafetyTable[15][0], 189);
  EXPECT_EQ(KingSafetyTable[15][15], 927);
}

// A parameter change must reach positions whose pawn record was cached before,
// in the search record's copy and in the shared table alike.
TEST(ParameterTable, ChangeInvalidatesCachedPawnRecords) {
  RowGuard guard(36);
  SearchBlock* tree = TestBlock();
  const char* fen = "4k3/pp6/8/8/8/8/7P/4K3 w - - 0 1";  // only the h-pawn is isolated
  const int before = EvaluateFen(tree, fen);
  const int32_t isolated[2] = {112, 118};
  StorePersonalityParameter(36, isolated, 2);
  // 100 more, and half of it again (no Black pawn on the h-file), in both phases.
  EXPECT_EQ(EvaluateFen(tree, fen), before - 150);
  EXPECT_EQ(tree->pawn_score.key, PawnRecordKey(tree));
}
