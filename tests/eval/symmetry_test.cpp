// The evaluation must not care which colour is which: a position and its
// colour-flipped mirror score the same for the side to move, and `score`
// shows the same terms with White's and Black's columns exchanged.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/movegen.h"
#include "eval_test_support.h"

namespace {

std::vector<MoveCode> LegalMoves(SearchBlock* tree, int ply, int side) {
  MoveCode buffer[256];
  MoveCode* end = GenCaptureMoves(tree, ply, side, buffer);
  end = GenQuietMoves(tree, ply, side, end);
  std::vector<MoveCode> legal;
  for (MoveCode* m = buffer; m < end; m++) {
    PlayMove(tree, ply, *m, side);
    if (!IsSquareAttackedBy(tree, tree->position.king_square[side], 1 - side)) legal.push_back(*m);
    TakeBackMove(tree, ply, *m, side);
  }
  return legal;
}

// Positions from random games, each kept short of the repetition-list limit.
std::vector<std::string> RandomPositions(int count, unsigned seed) {
  SearchBlock* tree = TestBlock();
  std::mt19937 random(seed);
  std::vector<std::string> fens;
  while (static_cast<int>(fens.size()) < count) {
    int side = SetupFen(tree, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    for (int ply = 0; ply < 120 && static_cast<int>(fens.size()) < count; ply++) {
      std::vector<MoveCode> moves = LegalMoves(tree, 0, side);
      if (moves.empty()) break;
      // Captures are favoured so that the games reach endings as well.
      MoveCode move = moves[random() % moves.size()];
      for (MoveCode m : moves)
        if (MoveIsCapture(m) && random() % 3 == 0) move = m;
      PlayMove(tree, 0, move, side);
      tree->ply_state[0] = tree->ply_state[1];
      tree->ply_state[0].fifty_moves = 0;
      tree->rep_index[0] = tree->rep_index[1] = 0;
      side = 1 - side;
      fens.push_back(PositionToFen(tree, side));
      if (tree->position.TotalAllPieces <= 3) break;
    }
  }
  return fens;
}

struct ScoreRow {
  std::string label;
  std::vector<double> values;  // sum, then White's three, then Black's three
};

std::vector<ScoreRow> ParseScore(const std::string& text) {
  std::vector<ScoreRow> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t dots = line.find("..");
    if (dots == std::string::npos) continue;
    ScoreRow row;
    row.label = line.substr(0, dots);
    std::string numbers = line.substr(line.find_first_not_of('.', dots));
    numbers = numbers.substr(0, numbers.find("+-"));
    for (char& c : numbers)
      if (c == '|') c = ' ';
    std::istringstream in(numbers);
    for (double v; in >> v;) row.values.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

// Patterns random play rarely reaches.
const char* const kFixtures[] = {
    "6k1/5ppp/8/8/6n1/7P/5PP1/q1r3K1 w - - 0 1",  // trojan pattern material
    "r5k1/1p3ppp/1p6/B7/8/8/5PPP/6K1 b - - 0 1",  // bishop on a7 side, b6 pawn
    "B5k1/2p2ppp/8/8/8/8/5PPP/6K1 w - - 0 1",     // bishop trapped on a8 area
    "8/8/8/4k3/8/8/8/2BNK3 w - - 0 1",            // bishop and knight against king
    "8/8/8/3k4/8/8/8/R2BK3 b - - 0 1",            // rook and bishop against king
    "4k3/8/8/8/8/8/P7/4K2B w - - 0 1",            // bishop and rook pawn
    "7k/7p/6pP/6P1/8/8/8/K7 w - - 0 1",           // hidden passed pawn
    "8/p6p/8/3pp3/3PP3/8/P6P/4K1k1 b - - 0 1",    // outside passers
    "8/5k2/8/2P5/8/8/8/4K3 w - - 0 1",            // king and pawn race
    "8/1k6/8/8/6P1/8/p7/4K3 w - - 0 1",           // two free pawns
    "r3k2r/pppq1ppp/2n2n2/2bpp1B1/3PP1b1/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 1",
    "3r2k1/p4ppp/8/3N4/2P5/8/PP3PPP/3R2K1 w - - 0 1",  // knight outpost
    "1k6/8/8/8/8/8/R7/K6R b - - 0 1",                  // rooks and lone king
    "r1bq1rk1/pp2nppp/2n5/2bpp3/4P3/2NP1N2/PPP1BPPP/R1BQ1RK1 w - - 0 1",
};

}  // namespace

TEST(EvaluationSymmetry, MirroredPositionsScoreAlike) {
  SearchBlock* tree = TestBlock();
  std::vector<std::string> fens = RandomPositions(4000, 20240611);
  fens.insert(fens.end(), std::begin(kFixtures), std::end(kFixtures));
  int checked = 0;
  for (const std::string& fen : fens) {
    const std::string mirror = MirrorFen(fen);
    for (int window : {99999, 60}) {
      const int a = EvaluateFen(tree, fen, -window, window);
      const int b = EvaluateFen(tree, mirror, -window, window);
      ASSERT_EQ(a, b) << fen << " / " << mirror << " window " << window;
    }
    checked++;
  }
  EXPECT_EQ(checked, 4000 + static_cast<int>(std::size(kFixtures)));
}

TEST(EvaluationSymmetry, ScoreColumnsExchange) {
  SearchBlock* tree = TestBlock();
  std::vector<std::string> fens = RandomPositions(1500, 777);
  fens.insert(fens.end(), std::begin(kFixtures), std::end(kFixtures));
  for (const std::string& fen : fens) {
    const std::vector<ScoreRow> a = ParseScore(ScoreOutput(tree, fen));
    const std::vector<ScoreRow> b = ParseScore(ScoreOutput(tree, MirrorFen(fen)));
    ASSERT_EQ(a.size(), 11u) << fen;
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) {
      ASSERT_EQ(a[i].values.size(), b[i].values.size()) << fen << " " << a[i].label;
      if (a[i].values.size() == 7) {
        EXPECT_DOUBLE_EQ(a[i].values[0], -b[i].values[0]) << fen << " " << a[i].label;
        for (int k = 0; k < 3; k++) {
          EXPECT_DOUBLE_EQ(a[i].values[1 + k], -b[i].values[4 + k]) << fen << " " << a[i].label;
          EXPECT_DOUBLE_EQ(a[i].values[4 + k], -b[i].values[1 + k]) << fen << " " << a[i].label;
        }
      } else if (a[i].label != "material") {
        // pawn races and total: one White-view number
        ASSERT_EQ(a[i].values.size(), 1u) << fen << " " << a[i].label;
        EXPECT_DOUBLE_EQ(a[i].values[0], -b[i].values[0]) << fen << " " << a[i].label;
      }
    }
  }
}
