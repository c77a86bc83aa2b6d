/*
 * Pins the text of the dump routines and the behaviour of the position checker. Dumps are captured
 * from standard output and compared whole. The checker must return on a sound position, but print
 * a message and exit with status 1 on a corrupted one, so those runs happen in death-test
 * children.
 */
#include <gtest/gtest.h>

#include <string>

#include "control/consistency.h"
#include "control/control_test_support.h"
#include "control/game_state.h"
#include "control/output.h"
#include "test_support.h"

namespace {

TEST(ConsistencyDumps, ExactTexts) {
  StdoutCapture capture;
  DumpBitboardPairGrid(1ull, 1ull << 63);  // a1 computed, h8 stored
  DumpMoveFields("move=", EncodeMove(12, 28, kPawn, kKnight, 0));
  const std::string text = capture.Finish();
  // Files run from h to a, so h8 opens the top row of the right grid and a1 closes the bottom row
  // of the left one.
  std::string expected = "- - - - - - - -     X - - - - - - - \n";
  for (int rank = 7; rank >= 2; rank--) expected += "- - - - - - - -     - - - - - - - - \n";
  expected += "- - - - - - - X     - - - - - - - - \n";
  expected += "move=  piece=1, from=12, to=28, captured=2, promote=0\n";
  EXPECT_EQ(text, expected);
}

TEST(ConsistencyCheck, SoundPositionPasses) {
  SearchBlock* tree = TestBlock();
  SetupFen(tree, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQq -");
  CheckPositionConsistency(tree, 0, 0, "Main(1)");
  SUCCEED();
}

TEST(ConsistencyCheckDeathTest, DisagreementDumpsAndExitsWithStatus1) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SearchBlock* tree = TestBlock();
  SetupFen(tree, "4k3/8/8/8/8/8/8/4K3 w - -");
  const struct {
    void (*corrupt)(SearchBlock*);
    const char* message;
  } cases[] = {
      {[](SearchBlock* t) {
         // Two bad squares show that the check reports square 21 as well before it exits.
         t->position.board[20] = kPawn;
         t->position.board[21] = kPawn;
       },
       "bitboards/board\\[20\\] don't agree!\n(.|\n)*board\\[21\\]=1, should be 0(.|\n)*called from Main\\(1\\), "
       "ply=0"},
      {[](SearchBlock* t) { t->position.material_evaluation = 5; }, "material_evaluation is wrong, good=0, bad=5"},
      {[](SearchBlock* t) { t->position.hash_key ^= 1; }, "hash_key is bad"},
      {[](SearchBlock* t) { t->position.bitboards[kWhite][0] = 0; }, "ERROR white occupied squares is bad!"},
  };
  // Each corruption happens only in the child, so every case starts from the sound position.
  // Messages go to stderr because EXPECT_EXIT matches its pattern against that stream.
  for (const auto& c : cases)
    EXPECT_EXIT(
        {
          MessageStream = stderr;
          c.corrupt(tree);
          CheckPositionConsistency(tree, 0, 0, "Main(1)");
        },
        ::testing::ExitedWithCode(1), c.message);
}

}  // namespace
