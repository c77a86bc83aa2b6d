// Personalities at the ends of every evaluation range: the evaluation, the
// king-safety table and every line of `score` stay within the evaluation's
// bound, below the mate scores.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/score.h"
#include "eval/parameters.h"
#include "eval_test_support.h"

namespace {

bool IsEvaluationRow(int row) {
  return ParameterRowValueCount(row) > 0 && PersonalityParameterTable[row].range.rule == RangeRule::kClamp;
}

// Keeps every evaluation row, the imbalance table and the draw scores as they
// were.
class ExtremePersonalityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int row = 0; row < kParameterRows; row++)
      if (IsEvaluationRow(row)) {
        const int32_t* v = PersonalityParameterTable[row].value;
        saved_[row].assign(v, v + ParameterRowValueCount(row));
      }
    memcpy(saved_imbalance_, MaterialImbalanceTable, sizeof(saved_imbalance_));
    memcpy(saved_draw_, DrawScoreBySide, sizeof(saved_draw_));
  }
  void TearDown() override {
    Restore();
    memcpy(DrawScoreBySide, saved_draw_, sizeof(saved_draw_));
  }

  void Restore() {
    for (int row = 0; row < kParameterRows; row++)
      if (!saved_[row].empty())
        StorePersonalityParameter(row, saved_[row].data(), static_cast<int>(saved_[row].size()));
    memcpy(MaterialImbalanceTable, saved_imbalance_, sizeof(saved_imbalance_));
  }

  // Every evaluation value, and every imbalance entry, from value(row, index).
  template <typename Value>
  void SetEveryValue(Value value) {
    for (int row = 0; row < kParameterRows; row++) {
      if (!IsEvaluationRow(row)) continue;
      std::vector<int32_t> values(ParameterRowValueCount(row));
      for (size_t i = 0; i < values.size(); i++) values[i] = value(row, static_cast<int>(i));
      ASSERT_EQ(StorePersonalityParameter(row, values.data(), static_cast<int>(values.size())), 0) << row;
    }
    for (int major = 0; major < 9; major++)
      for (int minor = 0; minor < 9; minor++) MaterialImbalanceTable[major][minor] = value(major, minor);
  }

 private:
  std::vector<int32_t> saved_[kParameterRows];
  int32_t saved_imbalance_[9][9];
  int32_t saved_draw_[2];
};

constexpr int32_t kTop = kParameterValueLimit;

struct Extreme {
  const char* name;
  int32_t (*value)(int row, int index);
};
const Extreme kExtremes[] = {
    {"every value at the top", [](int, int) { return kTop; }},
    {"every value at the bottom", [](int, int) { return -kTop; }},
    {"signs alternating by value", [](int, int index) { return index % 2 ? -kTop : kTop; }},
    {"signs alternating by row", [](int row, int) { return row % 2 ? -kTop : kTop; }},
};

// The rows of the filed report, each inside its range: the king-safety table
// they build once reached 40140 centipawns, beyond the mate scores.
struct Row {
  int row;
  std::vector<int32_t> values;
};
const Row kReportedRows[] = {
    {22, {32, 15}},
    {53, {0, 3, 3, 2, 1, 0, 0, 4}},
    {54, {1, 31, 20, 0}},
    {94, {0, 1, 2, 3100, 60, 40, 10, 0, 0, 0, 0, 0, 0, 10, 40, 60}},
    {95, {0, 1, 2, 3, 4, 5, 11, 20, 32, 47, 640, -20, 20, 0, 60, 600}},
    {112, {0}},
};

// Positions that reach every term: open kings under attack, promoted pieces
// with room to move, connected passers on the seventh, a pawnless drive,
// opposite bishops.
const char* const kPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
    "r4rk1/1b3ppp/p1q1p3/1p1nP1N1/3P4/P2Q4/1P3PPP/R1B1R1K1 w - - 0 1",
    "NNBBRRQK/RRRRBBN1/8/8/8/8/pppppppp/7k w - - 0 1",
    "7k/PPP5/8/8/8/8/5ppp/K7 b - - 0 1",
    "8/8/3k4/8/8/8/8/R3K3 w - - 0 1",
    "4k3/2b2p2/8/8/8/8/2P2B2/4K3 w - - 0 1",
};

// Evaluates fen for the side to move under a wide window and under narrow
// ones at both ends (where the lazy exit applies), with the fifty-move
// counter both low and high and the personality's draw score, and checks
// each result and `score`.
void ExpectBounded(SearchBlock* tree, const char* fen, const std::string& personality, bool* reached_bound) {
  const int windows[][2] = {
      {-kEvaluationWindow, kEvaluationWindow}, {-kMateScore, -kMateScore + 1}, {kMateScore - 1, kMateScore}, {-1, 0}};
  for (const int fifty : {0, 90}) {
    for (const auto& w : windows) {
      const int side = PrepareEvaluation(tree, fen);
      const std::string placement(fen, strchr(fen, ' '));
      ASSERT_EQ(PositionToFen(tree, side).substr(0, placement.size()), placement) << fen;
      tree->ply_state[1].fifty_moves = fifty;
      DrawScoreBySide[kWhite] = DrawScore;  // as a search by White sets it
      DrawScoreBySide[kBlack] = -DrawScore;
      const int v = EvaluatePosition(tree, 1, side, w[0], w[1]);
      EXPECT_LE(v, kEvaluationLimit) << personality << ": " << fen;
      EXPECT_GE(v, -kEvaluationLimit) << personality << ": " << fen;
      if (v == kEvaluationLimit || v == -kEvaluationLimit) *reached_bound = true;
    }
  }
  const std::string text = ScoreOutput(tree, fen);
  EXPECT_EQ(text.find("infnty"), std::string::npos) << personality << ": " << fen << "\n" << text;
  EXPECT_EQ(text.find("Mat"), std::string::npos) << personality << ": " << fen << "\n" << text;
}

void ExpectKingSafetyTableBounded(const std::string& personality) {
  for (const auto& line : KingSafetyTable)
    for (const int32_t entry : line) {
      EXPECT_LE(entry, kEvaluationLimit) << personality;
      EXPECT_GE(entry, -kEvaluationLimit) << personality;
    }
}

}  // namespace

TEST_F(ExtremePersonalityTest, EvaluationStaysWithinItsBound) {
  SearchBlock* tree = TestBlock();
  for (const Extreme& extreme : kExtremes) {
    SetEveryValue(extreme.value);
    ExpectKingSafetyTableBounded(extreme.name);
    bool reached_bound = false;
    for (const char* fen : kPositions) ExpectBounded(tree, fen, extreme.name, &reached_bound);
    // The terms at these values do go far past the bound: it is what holds them.
    EXPECT_TRUE(reached_bound) << extreme.name;
  }
}

TEST_F(ExtremePersonalityTest, ReportedRowsStayBelowMate) {
  SearchBlock* tree = TestBlock();
  for (const Row& r : kReportedRows)
    ASSERT_EQ(StorePersonalityParameter(r.row, r.values.data(), static_cast<int>(r.values.size())), 0) << r.row;
  ExpectKingSafetyTableBounded("reported rows");
  // ((3200 x 700 / 100) x 180 - 18000) / 100 = 40140 is held at the bound.
  EXPECT_EQ(KingSafetyTable[3][15], kEvaluationLimit);
  bool reached_bound = false;
  for (const char* fen : kPositions) ExpectBounded(tree, fen, "reported rows", &reached_bound);
}
