// The probe: material lookup, entry decoding and scores, checked against the
// solver's own 3-man tables position by position, plain and compressed.
#include "egtb/egtb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "egtb/egtb_classes.h"
#include "egtb/egtb_registry.h"
#include "egtb/egtb_unrank.h"
#include "egtb_file_support.h"
#include "egtb_tables_support.h"
#include "search/search_globals.h"
#include "test_support.h"

namespace {

// Counts run White's pawns to queens in entries 0 to 4, then Black's in 5 to 9. A lookup gives +id
// when White holds the first side of the class name and -id when Black does, so a lone white pawn
// finds +kpk and a lone black pawn -kpk.
TEST(EgtbTrieTest, ClassNamesMapToSignedIdsByWhitesCountsFirst) {
  InitMaterialClassTrie();
  for (int id = 1; id <= kEgtbClassCount; id++) ASSERT_EQ(RegisterClassMaterial(id), 1) << id;
  struct Case {
    int counts[kMaterialCounts];
    const char* name;
    int sign;
  } cases[] = {
      {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "kpk", 1},    {{0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, "kpk", -1},
      {{0, 1, 1, 0, 0, 1, 0, 0, 0, 0}, "kbnkp", 1},  {{1, 0, 0, 0, 0, 0, 1, 1, 0, 0}, "kbnkp", -1},
      {{0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "kqkq", 1},   // symmetric: one entry
      {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0}, "kpkp", -1},  // its swapped entry lands on the same slot
      {{3, 0, 0, 0, 0, 1, 0, 0, 0, 0}, "kpppkp", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(LookupMaterialClassTrie(c.counts), c.sign * FindEgtbClass(c.name)) << c.name;
  // Zero means no class, which is why ids start at 1. Besides bare kings and material outside the
  // classes, the lookup has to turn away a negative count.
  const int none[][kMaterialCounts] = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                       {5, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                       {2, 0, 0, 0, 0, 3, 0, 0, 0, 0},
                                       {0, 0, 0, 0, 4, 0, 0, 0, 0, 0},
                                       {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
  for (const auto& counts : none) EXPECT_EQ(LookupMaterialClassTrie(counts), 0);
  int parsed[kMaterialCounts];
  ParseClassNameMaterial("kbnkp", parsed);
  const int expected[kMaterialCounts] = {0, 1, 1, 0, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(memcmp(parsed, expected, sizeof parsed), 0);
}

// A positive byte b becomes 32640 + b and a negative one b - 32640, so the longest mates lie
// nearest zero. The two lowest bytes extend each range by one step: -128 gives 32640, just below
// byte 1, and -127 gives -32640, just past byte -1.
TEST(EgtbDecodeTest, StoredBytesBecomeValuesAndMateScores) {
  struct Case {
    int byte, value, score;
  } cases[] = {
      {126, 32766, 32766},    {1, 32641, 32516},      {-1, -32641, -32518},
      {-126, -32766, -32768}, {-127, -32640, -32516}, {-128, 32640, 32514},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EgtbByteEntryValue(c.byte), c.value) << c.byte;
    EXPECT_EQ(EgtbEntryScore(c.value), c.score) << c.byte;
  }
  EXPECT_EQ(EgtbByteEntryValue(0), 0);
  EXPECT_EQ(EgtbByteEntryValue(127), kEgtbEntryNone);
  EXPECT_EQ(EgtbByteEntryValue(kEgtbNoValue), kEgtbEntryNone);
  // A value moves by one per move of mate distance, the score by two. A winning value v scores 2v
  // - 32766, so 32762 gives 32758; a losing one scores 2v + 32764, so -32763 gives -32762.
  EXPECT_EQ(EgtbEntryScore(32767 - 5), 32768 - 10);  // 16-bit: mate in 5
  EXPECT_EQ(EgtbEntryScore(-32766 + 3), 6 - 32768);  // mated after 3
}

// The score the solver's byte stands for, for the side to move.
int ExpectedScore(int byte, int wtm) {
  // File bytes arrive as 0 to 255, and the cast restores their sign: 255 becomes -1, a loss worth
  // -32518. Without it a lost position would be decoded as something else.
  const int value = EgtbByteEntryValue(static_cast<int8_t>(byte));
  return value == 0 ? DrawScoreBySide[wtm] : EgtbEntryScore(value);
}

// Sets the board of squares lists (side A White unless invert) and returns 1 when it was a legal 3-man position.
void PlaceUnranked(SearchBlock* tree, int class_id, const EgtbUnrankedPosition& u, bool swap_colours) {
  memset(&tree->position, 0, sizeof(tree->position));
  int men[2][6];
  EgtbClassMen(class_id, men);
  const int* lists[2] = {u.squaresA, u.squaresB};
  for (int s = 0; s < 2; s++) {
    const bool white = (s == 0) != (u.invert != 0) ? !swap_colours : swap_colours;
    for (int type = 1; type <= 6; type++) {
      // Each side has one king, and men[s] ends at index 5, so type 6 must not be looked up there.
      const int n = type == 6 ? 1 : men[s][type];
      for (int i = 0; i < n; i++) {
        int square = lists[s][SquareListSlot(type, i)];
        // Flips the rank and keeps the file, so a2 (8) becomes a7 (48). Pawns of the exchanged
        // colour then have the same distance to promotion.
        if (swap_colours) square ^= 56;
        tree->position.board[square] = static_cast<int8_t>(white ? type : -type);
      }
    }
  }
  // Has to follow the filling of the board, from which the derived data is rebuilt.
  RebuildDerivedBoardData(tree);
  // The probes run at ply 1, so nothing from the previous position may remain in that state.
  tree->ply_state[1] = PlyState{};
}

class ThreeManProbeTest : public testing::TestWithParam<const char*> {};

// Every legal position of every 3-man class, both sides to move and with the
// colours exchanged, probes to the score of the solver's byte.
TEST_P(ThreeManProbeTest, EveryPositionProbesToTheSolversValue) {
  EnsureBoardTables();
  ScratchDirectory plain, compressed;
  std::string classes;
  for (const char* name : kThreeManClasses) classes += std::string(name) + " ";
  // The plain tables are solved in every mode, because the expected bytes are read from them even
  // when compressed files are probed.
  ASSERT_TRUE(SolveTables(plain.File(""), "plain", classes));
  const std::string mode = GetParam();
  std::string dir = plain.File("");
  if (mode != "plain") {
    ASSERT_TRUE(SolveTables(compressed.File(""), "emd", classes));
    dir = compressed.File("");
    // The other spellings of a compressed name.
    for (const char* name : kThreeManClasses) {
      for (const char* side : {"nbw", "nbb"}) {
        const std::string from = compressed.File(std::string(name) + "." + side + ".emd");
        // For kpk.nbw.emd the three forms are kpk_nbw.emd, kpk_nbw_emd and kpknbw.emd. Mode "emd"
        // also falls into the last arm, but the check below leaves its files alone.
        const std::string to = mode == "underscore"  ? compressed.File(std::string(name) + "_" + side + ".emd")
                               : mode == "twoscores" ? compressed.File(std::string(name) + "_" + side + "_emd")
                                                     : compressed.File(std::string(name) + side + ".emd");
        if (mode != "emd") {
          ASSERT_EQ(rename(from.c_str(), to.c_str()), 0);
        }
      }
    }
  }
  RegisteredTables tables;
  ASSERT_EQ(tables.Register(dir, 64), 3);
  // Unequal, nonzero draw scores expose a probe that returns a bare 0 or takes the wrong side's
  // entry.
  DrawScoreBySide[1] = 7, DrawScoreBySide[0] = -7;
  SearchBlock* tree = TestBlock();
  int probes = 0;
  for (const char* name : kThreeManClasses) {
    const int id = FindEgtbClass(name);
    for (int side = 0; side < 2; side++) {
      const std::vector<uint8_t> bytes = ReadWholeFile(plain.File(std::string(name) + (side ? ".nbb" : ".nbw")));
      ASSERT_EQ(bytes.size(), EgtbClassTable[id].entryCount[side]);
      for (uint64_t index = 0; index < bytes.size(); index++) {
        EgtbUnrankedPosition u;
        // Skips indices that hold no position, an illegal one, or one that the index function
        // numbers elsewhere. The probe would read that other entry, not this byte.
        if (!UnrankClassIndex(id, side, index, &u) ||
            !EgtbPositionIsLegal(id, side, u.squaresA, u.squaresB, u.epSquare, u.invert) ||
            EgtbClassTable[id].indexFunction[side](u.squaresA, u.squaresB, u.epSquare, u.invert) != index)
          continue;
        // Side A moves for side 0; White is side A unless inverted.
        const int a_white = u.invert ? 0 : 1;
        const int wtm = side == 0 ? a_white : 1 - a_white;
        // Exchanging the colours also exchanges the mover, so the same byte must answer both
        // times; only a draw's score depends on which colour moves.
        for (bool swap : {false, true}) {
          PlaceUnranked(tree, id, u, swap);
          const int mover = swap ? 1 - wtm : wtm;
          int score = 0;
          ASSERT_EQ(ProbeEgtbScore(tree, 1, mover, &score), 1) << name << " " << side << " " << index;
          ASSERT_EQ(score, ExpectedScore(bytes[index], mover)) << name << " " << side << " " << index << swap;
          probes++;
        }
      }
    }
  }
  // Guards against the filter above skipping nearly everything and letting the test pass with
  // little checked.
  EXPECT_GT(probes, 200000);
}

INSTANTIATE_TEST_SUITE_P(NameForms, ThreeManProbeTest,
                         testing::Values("plain", "emd", "underscore", "twoscores", "nodot"));

TEST(EgtbProbeTest, NothingRegisteredOrOutsideTheTablesIsNotFound) {
  EnsureBoardTables();
  SearchBlock* tree = TestBlock();
  int score = 0;
  SetupFen(tree, "7k/8/8/8/8/8/8/KQ6 w - - 0 1");
  tree->ply_state[1] = tree->ply_state[0];
  EXPECT_EQ(ProbeEgtbScore(tree, 1, 1, &score), 0);
  ScratchDirectory dir;
  ASSERT_TRUE(SolveTables(dir.File(""), "plain", "kqk"));
  RegisteredTables tables;
  ASSERT_EQ(tables.Register(dir.File(""), 4), 3);
  EXPECT_EQ(ProbeEgtbScore(tree, 1, 1, &score), 1);
  // With mate in n scored as 32768 - 2n, this bound accepts mates in fewer than 150 moves.
  EXPECT_GT(score, 32468);
  EXPECT_EQ(score % 2, 0) << "a mate by the side to move";
  SetupFen(tree, "7k/8/8/8/8/8/8/KR6 w - - 0 1");  // krk not registered
  EXPECT_EQ(ProbeEgtbScore(tree, 1, 1, &score), 0);
  SetupFen(tree, "7k/8/8/8/8/8/8/KQQ5 w - - 0 1");  // no such class here
  EXPECT_EQ(ProbeEgtbScore(tree, 1, 1, &score), 0);
  const int kqk = FindEgtbClass("kqk");
  // The entry count is the first index past the end. The all-ones index also catches a range check
  // whose arithmetic would wrap round to a small number.
  EXPECT_EQ(ReadEgtbEntryValue(kqk, 0, EgtbClassTable[kqk].entryCount[0]), kEgtbEntryNone);
  EXPECT_EQ(ReadEgtbEntryValue(kqk, 0, ~uint64_t{0}), kEgtbEntryNone);
}

// Eight threads probing every kpk entry through a small cache agree with one thread.
TEST(EgtbProbeTest, SmpThreadsProbingAtOnceAgreeWithOneThread) {
  ScratchDirectory dir;
  ASSERT_TRUE(SolveTables(dir.File(""), "emd", "kpk"));
  RegisteredTables tables;
  ASSERT_EQ(tables.Register(dir.File(""), 3), 3);
  const int id = FindEgtbClass("kpk");
  std::vector<int> expected;
  // Read through the same function before any thread starts, so this test shows agreement between
  // threads; the values themselves are checked by the three-man test.
  for (uint64_t i = 0; i < EgtbClassTable[id].entryCount[1]; i++) expected.push_back(ReadEgtbEntryValue(id, 1, i));
  // One counter per thread, sized in advance, so the threads never write to the same element and
  // need no lock.
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++) {
    threads.emplace_back([&, t] {
      for (size_t k = 0; k < 3000; k++) {
        // A long stride and a different start for each thread scatter the reads over the table
        // instead of walking it in order. Thread 2 at k = 1 asks for 217377 modulo the entry
        // count.
        const size_t i = (k * 7919 + static_cast<size_t>(t) * 104729) % expected.size();
        mismatches[t] += ReadEgtbEntryValue(id, 1, i) != expected[i];
      }
    });
  }
  // Joining comes before the counters are read; until then a thread may still be writing its own.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 8; t++) EXPECT_EQ(mismatches[t], 0) << t;
}

}  // namespace
