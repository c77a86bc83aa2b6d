// The king term: the king's square, its pawn shelter against the pressure of
// the enemy pieces, and the trojan-horse threat.
#include "board/score.h"
#include "board/tables.h"
#include "eval/eval_internal.h"
#include "eval/evaluate.h"
#include "eval/parameters.h"
#include "search/search_globals.h"

using namespace eval_detail;

int32_t KingSafetyTable[16][16];

// Rows 94 and 95 at their limits would make entries far beyond the mate
// scores: every entry is kept within the evaluation's bound.
void BuildKingSafetyTable() {
  for (int i = 0; i < 16; i++)
    for (int j = 0; j < 16; j++) {
      // Both vectors are percentages added to 100, held in 64 bits to leave room for extreme
      // values before bounding. Defects 5 and pressure 10 give 135 * 165 / 100 = 222, then (39960
      // - 18000) / 100 = 219. No defects and no pressure give 0.
      const int64_t shield = KingSafetyShieldVector[i] + 100;
      const int64_t pressure = KingSafetyTropismVector[j] + 100;
      KingSafetyTable[i][j] = BoundedEvaluation(((shield * pressure / 100) * 180 - 18000) / 100);
    }
}

namespace {
// The table is usable before start-up rebuilds it.
const bool kKingSafetyTableBuilt = (BuildKingSafetyTable(), true);

// Shelter groups in record order.
enum { kGroupFH = 0, kGroupDF = 1, kGroupCE = 2, kGroupAC = 3 };

int Min(int a, int b) { return a < b ? a : b; }
}  // namespace

// Reads the enemy's tropism, so the enemy piece terms must have run first. It also needs
// all_pawns, attacking_material and the pawn record to be set for this position.
void EvalTermKings(SearchBlock* tree, int ply, int s) {
  (void)kKingSafetyTableBuilt;
  const BoardState& p = tree->position;
  const PawnStructureRecord& record = tree->pawn_score;
  const int e = 1 - s;
  const int king = p.king_square[s];
  const int file = FileOf(king);
  int mg = 0, eg = 0;

  if (tree->all_pawns) {
    const SideSquareTable& table = !(tree->all_pawns & FilesEToHMask)   ? KingSquaresQueenSide
                                   : !(tree->all_pawns & FilesAToDMask) ? KingSquaresKingSide
                                                                        : KingSquaresNormal;
    eg += table.v[s][king];
  }

  if (tree->attacking_material[e]) {
    if (TrojanCheckFlag && s == RootSideToMove && file >= 4 && !(tree->all_pawns & FileMask[7]) && p.counts[e][kRook] &&
        p.counts[e][kQueen])
      mg -= KingTrojanThreat;

    const int castle = tree->ply_state[ply].castle[s];
    int defects;
    auto group = [&](int g) { return static_cast<int>(record.defects[g][s]); };
    if (castle <= 0) {
      defects = file >= 5   ? group(kGroupFH)
                : file == 4 ? group(kGroupDF)
                : file == 3 ? group(kGroupCE)
                            : group(kGroupAC);
    } else {
      // A king that may still castle is judged by the best shelter among its present and reachable
      // ones, but with at least 3 defects, since it has not castled yet.
      if (castle == 3)
        defects = Min(Min(group(kGroupFH), group(kGroupDF)), group(kGroupAC));
      else if (castle == 1)
        defects = Min(group(kGroupDF), group(kGroupFH));
      else
        defects = Min(group(kGroupDF), group(kGroupAC));
      if (defects < 3) defects = 3;
    }

    int pressure = tree->tropism[e];
    const bool home = s ? RankOf(king) <= 1 : RankOf(king) >= 6;
    if (home) {
      const uint64_t enemy_pawns = p.bitboards[e][kPawn];
      // The home test limits the king to its first two ranks, so the square in front is on the
      // board.
      const int front = king + (s ? 8 : -8);
      if ((KingAttacks[king] | KingAttacks[front]) & enemy_pawns) pressure += 3;
    }
    pressure = pressure < 0 ? 0 : (pressure > 15 ? 15 : pressure);
    // The clamped sum, pawn bonus included, is stored back, so the tropism must be reset before
    // this term runs again for the same side.
    tree->tropism[e] = pressure;
    mg -= KingSafetyTable[Min(defects, 15)][pressure];
  }
  AddScore(tree, s, mg, eg);
}
