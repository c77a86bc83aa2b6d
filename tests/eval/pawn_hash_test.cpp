#include <gtest/gtest.h>

#include "eval/pawn_hash.h"
#include "eval_test_support.h"

namespace {

class PawnTableFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(AllocatePawnHashTable(1 << 20), 1); }
  void TearDown() override { AllocatePawnHashTable(0); }
};

}  // namespace

TEST_F(PawnTableFixture, SizesToPowersOfTwo) {
  EXPECT_EQ(PawnHashEntryCount, 32768u);
  EXPECT_EQ(PawnHashSizeLog2, 15);
  EXPECT_EQ(PawnHashIndexMask, 32767u);
  ASSERT_EQ(AllocatePawnHashTable(100000), 1);
  EXPECT_EQ(PawnHashEntryCount, 2048u);  // largest power of two not above 3125
}

TEST_F(PawnTableFixture, EvaluationFillsAndReusesEntries) {
  SearchBlock* tree = TestBlock();
  const char* fen = "r1bqkbnr/pp1ppppp/2n5/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1";
  const int first = EvaluateFen(tree, fen);
  PawnStructureRecord stored;
  ASSERT_EQ(ProbePawnHashTable(PawnRecordKey(tree), &stored), 1);
  EXPECT_EQ(memcmp(&stored, &tree->pawn_score, sizeof stored), 0);
  // A record from the table gives the same evaluation as a fresh computation.
  tree->pawn_score = PawnStructureRecord{};
  EXPECT_EQ(EvaluateFen(tree, fen), first);
}

TEST_F(PawnTableFixture, TornEntryIsAMiss) {
  SearchBlock* tree = TestBlock();
  EvaluateFen(tree, "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1");
  const PawnStructureRecord a = tree->pawn_score;
  PawnStructureRecord b = a;
  b.score_mg += 50;
  b.passed_files[1] = 0xff;
  StorePawnHashTable(a);
  PawnHashEntry& entry = PawnHashTable[a.key & PawnHashIndexMask];
  const PawnHashEntry clean = entry;
  StorePawnHashTable(b);
  const PawnHashEntry other = entry;
  PawnStructureRecord out;
  // Every mix of words from the two stores that is neither whole entry fails.
  int mixes = 0;
  for (int mask = 1; mask < 15; mask++) {
    for (int w = 0; w < 4; w++) entry.words[w] = (mask >> w) & 1 ? other.words[w] : clean.words[w];
    if (!memcmp(&entry, &clean, sizeof entry) || !memcmp(&entry, &other, sizeof entry)) continue;
    mixes++;
    EXPECT_EQ(ProbePawnHashTable(a.key, &out), 0) << mask;
  }
  EXPECT_GE(mixes, 10);
  entry = clean;
  ASSERT_EQ(ProbePawnHashTable(a.key, &out), 1);
  EXPECT_EQ(out.score_mg, a.score_mg);
}

// Without a table every configuration change recomputes into the copy.
TEST(PawnTableAbsent, EvaluationStillWorks) {
  AllocatePawnHashTable(0);
  EXPECT_EQ(PawnHashEntryCount, 0u);
  SearchBlock* tree = TestBlock();
  const char* fen = "4k3/pp6/8/8/8/8/6PP/4K3 w - - 0 1";
  const int v = EvaluateFen(tree, fen);
  PawnStructureRecord out;
  EXPECT_EQ(ProbePawnHashTable(PawnRecordKey(tree), &out), 0);
  tree->pawn_score.key ^= 1;
  EXPECT_EQ(EvaluateFen(tree, fen), v);
}

// A stale copy whose passed files name pawns that are not there (a record that
// does not belong to the position) must not make the passed-pawn term scan an
// empty file.
TEST(PassedPawns, FileWithoutPawnIsSkipped) {
  SearchBlock* tree = TestBlock();
  EvaluateFen(tree, "4k3/8/8/8/8/8/P7/4K3 w - - 0 1");
  tree->pawn_score.passed_files[0] = 0xff;
  tree->pawn_score.passed_files[1] = 0xff;
  tree->score_mg = tree->score_eg = 0;
  EvalTermPassedPawns(tree, kBlack);
  EvalTermPassedPawns(tree, kWhite);
  ScorePawnRaces(tree, 1);
  SUCCEED();
}
