/*
 * Scores a position by keeping middlegame and endgame sums, White minus Black, in the search
 * record and blending them by the force left on the board. EvaluatePosition drives the work:
 * material, a test of who can still win, pawns from a cached record, and, unless the score is
 * already far outside the search window, the piece and king terms. The terms share state through
 * the record, so their order matters. RefreshTrojanCheckFlag sets a global that the king term
 * reads.
 */
#include "eval/evaluate.h"

#include "board/bits.h"
#include "board/game_side.h"
#include "board/messages.h"
#include "board/score.h"
#include "board/tables.h"
#include "eval/eval_internal.h"
#include "eval/parameters.h"
#include "eval/pawn_hash.h"
#include "search/search_globals.h"
#include "search/transposition.h"

using namespace eval_detail;

// clang-format off
int32_t MaterialImbalanceTable[9][9] = {
  {-105, -105, -105, -105, -105, -105, -105,  -70,  -35},
  {-105, -105, -105, -105, -105, -105,  -70,  -35,   35},
  {-105, -105, -105, -105, -105,  -70,  -35,   35,   70},
  {-105, -105, -105, -105,  -87,  -35,   35,   70,  105},
  {-105, -105, -105,  -74,    0,   74,  105,  105,  105},
  {-105,  -70,  -35,   35,   87,  105,  105,  105,  105},
  { -70,  -35,   35,   70,  105,  105,  105,  105,  105},
  { -35,   35,   70,  105,  105,  105,  105,  105,  105},
  {  35,   70,  105,  105,  105,  105,  105,  105,  105},
};

const int32_t KingEdgeTable[64] = {
  200, 180, 160, 140, 140, 160, 180, 200,
  180, 160, 140, 120, 120, 140, 160, 180,
  160, 140, 120, 100, 100, 120, 140, 160,
  140, 120, 100, 100, 100, 100, 120, 140,
  140, 120, 100, 100, 100, 100, 120, 140,
  160, 140, 120, 100, 100, 120, 140, 160,
  180, 160, 140, 120, 120, 140, 160, 180,
  200, 180, 160, 140, 140, 160, 180, 200,
};

// The peaks of 99 lie on the corners of the bishop's colour, h1 and a8 in the first board, a1 and
// h8 in the second. The other corners score only 30, because bishop and knight cannot force mate
// there.
const int8_t BishopKnightCornerTable[2][64] = {
  { 30, 40, 50, 60, 70, 80, 90, 99,
    40, 30, 40, 50, 60, 70, 80, 90,
    50, 40, 30, 40, 50, 60, 70, 80,
    60, 50, 40, 30, 40, 50, 60, 70,
    70, 60, 50, 40, 30, 40, 50, 60,
    80, 70, 60, 50, 40, 30, 40, 50,
    90, 80, 70, 60, 50, 40, 30, 40,
    99, 90, 80, 70, 60, 50, 40, 30 },
  { 99, 90, 80, 70, 60, 50, 40, 30,
    90, 80, 70, 60, 50, 40, 30, 40,
    80, 70, 60, 50, 40, 30, 40, 50,
    70, 60, 50, 40, 30, 40, 50, 60,
    60, 50, 40, 30, 40, 50, 60, 70,
    50, 40, 30, 40, 50, 60, 70, 80,
    40, 30, 40, 50, 60, 70, 80, 90,
    30, 40, 50, 60, 70, 80, 90, 99 },
};

const uint8_t SquareColour[64] = {
  1, 0, 1, 0, 1, 0, 1, 0,
  0, 1, 0, 1, 0, 1, 0, 1,
  1, 0, 1, 0, 1, 0, 1, 0,
  0, 1, 0, 1, 0, 1, 0, 1,
  1, 0, 1, 0, 1, 0, 1, 0,
  0, 1, 0, 1, 0, 1, 0, 1,
  1, 0, 1, 0, 1, 0, 1, 0,
  0, 1, 0, 1, 0, 1, 0, 1,
};
// clang-format on

int32_t TrojanCheckFlag = 0;
uint64_t PawnRecordStamp = 0;

namespace {

int32_t PreviousTrojanCheckFlag = 0;
constexpr int kLazyBaseMargin = 125;

int Clamp08(int x) { return x < 0 ? 0 : (x > 8 ? 8 : x); }

// Corrects fixed piece values for p, the pawns of both sides. Knights gain and rooks lose as pawns
// fill the board: with 16 pawns a lone knight earns 2 * 16 - 16 = 16 and a rook 32 - 32 = 0, with
// none they earn -16 and 32.
int MaterialAdjustment(const SearchBlock* tree, int side) {
  const int p = Count(tree, 0, kPawn) + Count(tree, 1, kPawn);
  const int knights = Count(tree, side, kKnight);
  int adjustment = 0;
  if (knights == 1) adjustment += 2 * p - 16;
  if (knights >= 2) adjustment += 2 * p - 27;
  if (Count(tree, side, kBishop) >= 2) adjustment += 13;
  if (Count(tree, side, kQueen))
    adjustment +=
        Count(tree, 0, kKnight) + Count(tree, 0, kBishop) + Count(tree, 1, kKnight) + Count(tree, 1, kBishop) + p;
  adjustment += Count(tree, side, kRook) * (32 - 2 * p);
  return adjustment;
}

// EvalTermKings ignores shelter and attack when the enemy fails this test. The total in
// counts[side][0] is weighted, a minor piece being 3, and leaves out pawns.
int AttackingMaterial(const SearchBlock* tree, int side) {
  const int pieces = Pieces(tree, side);
  return (Count(tree, side, kQueen) && pieces > 13) || (Count(tree, side, kRook) >= 2 && pieces > 15);
}

// Phase 62 returns mg alone and phase 0 eg alone. Phase 31 with mg 40 and eg 20 gives (1240 + 620)
// / 62 = 30.
int Blend(int phase, int mg, int eg) { return (phase * mg + (62 - phase) * eg) / 62; }

// The result for the side to move, within the evaluation's bound: extreme
// personalities can push the sum of the terms far beyond the mate scores.
// Bounding keeps order, so a lazy exit still agrees with the full value.
int ForSideToMove(int wtm, int v) {
  v = BoundedEvaluation(v);
  return wtm ? v : -v;
}

}  // namespace

void InvalidatePawnRecords() {
  // Odd increments keep the stamp from returning to an earlier value.
  PawnRecordStamp += 0x9e3779b97f4a7c15ULL;
}

void LoadPawnRecord(SearchBlock* tree) {
  const uint64_t key = PawnRecordKey(tree);
  PawnStructureRecord& record = tree->pawn_score;
  if (record.key == key) return;
  if (ProbePawnHashTable(key, &record)) return;
  // The record is a reference to tree->pawn_score, which the structure term fills. It must be
  // emptied first, or values of the previous pawns could remain, and it needs its key before it is
  // stored.
  record = PawnStructureRecord{};
  record.key = key;
  EvalTermPawnStructure(tree, kBlack);
  EvalTermPawnStructure(tree, kWhite);
  StorePawnHashTable(record);
}

void EvalTermMaterialSide(SearchBlock* tree, int side) {
  const int adjustment = MaterialAdjustment(tree, side);
  AddScore(tree, side, adjustment, adjustment);
}

// Each table index is White's lead plus 4, so 4 means equal. White a rook up and two minor pieces
// down gives major 5 and minor 2, an adjustment of -35.
void EvalTermMaterial(SearchBlock* tree, int wtm) {
  const BoardState& p = tree->position;
  const int major =
      Clamp08(2 * (p.counts[1][kQueen] - p.counts[0][kQueen]) + (p.counts[1][kRook] - p.counts[0][kRook]) + 4);
  const int minor =
      Clamp08(p.counts[1][kKnight] + p.counts[1][kBishop] - p.counts[0][kKnight] - p.counts[0][kBishop] + 4);
  const int base = p.material_evaluation + MaterialImbalanceTable[major][minor];
  tree->score_mg += base + (wtm ? WtmBonus[0] : -WtmBonus[0]);
  tree->score_eg += base + (wtm ? WtmBonus[1] : -WtmBonus[1]);
  EvalTermMaterialSide(tree, kWhite);
  EvalTermMaterialSide(tree, kBlack);
}

// Returns 0 when side s has no real winning try, and the caller then clears that side's bit in
// can_win. The cases are no pawns, a pawn on the b to g files, and rook pawns only, where a king
// near the corner may hold. The last case also depends on GameWtm.
int SideCanForceWin(SearchBlock* tree, int s) {
  const BoardState& p = tree->position;
  const int e = 1 - s;
  const uint64_t pawns = p.bitboards[s][kPawn];
  const int pieces_s = p.counts[s][0];
  const int pieces_e = p.counts[e][0];
  if (!pawns) {
    if (pieces_s <= 3) return 0;
    if (pieces_s - pieces_e <= 3 && (SetMask[p.king_square[e]] & InnerSquaresMask)) return 0;
    // A total of 6 is two minor pieces. Against a single minor piece only two bishops facing a
    // knight can still count as a try, and two knights against a bare king without pawns do not.
    if (pieces_s == 6) {
      if (pieces_e == 3 && (p.counts[s][kKnight] || p.counts[e][kBishop])) return 0;
      if (p.counts[s][kBishop]) return 1;
      return (pieces_e == 0 && p.counts[e][kPawn] == 0) ? 0 : 1;
    }
    return 1;
  }
  if (pawns & FilesBToGMask) return 1;
  if (pieces_s > 3) return 1;
  if (pieces_s == 3 && p.counts[s][kKnight]) return 1;
  const bool a_pawns = (pawns & FileMask[0]) != 0;
  const bool h_pawns = (pawns & FileMask[7]) != 0;
  if (pieces_s == 0 && a_pawns && h_pawns) return 1;
  if (p.counts[s][kBishop]) {
    if (pieces_e) return 1;
    const bool dark = (p.bitboards[s][kBishop] & DarkSquaresMask) != 0;
    // The dark corner is h8 for White and a1 for Black.
    const bool covers_h = s ? dark : !dark;
    if (covers_h ? h_pawns : a_pawns) return 1;
  }
  if (a_pawns && h_pawns) return 1;
  const int file = a_pawns ? 0 : 7;
  const int corner = s ? SquareAt(file, 7) : SquareAt(file, 0);
  const uint64_t on_file = pawns & FileMask[file];
  const int front = s ? HighestBitOf(on_file) : LowestBitOf(on_file);
  const int s_to_move = (GameWtm == s) ? 1 : 0;
  // The defender's distance to the promotion corner, less one if it moves first. A White a-pawn
  // against a king on c8 with Black to move gives 2 - 1 = 1, so the king arrives in time and the
  // result is 0.
  const int de = Distance(p.king_square[e], corner) - (1 - s_to_move);
  if (de <= 1) return 0;
  const int ds = Distance(p.king_square[s], corner) - s_to_move;
  const int dp = Distance(front, corner) - s_to_move;
  // The defender also holds when it gets next to the corner no later than the attacking king
  // reaches it, and the front pawn is not nearer.
  if (de - 1 <= ds && dp >= de - 1) return 0;
  return 1;
}

void ScoreLoneKingDrive(SearchBlock* tree, int s) {
  const BoardState& p = tree->position;
  const int e = 1 - s;
  const int enemy_king = p.king_square[e];
  int bonus;
  if (p.counts[e][0] == 0 && p.counts[s][0] == 6 && p.counts[s][kBishop] == 1) {
    const int bishop = LowestBitOf(p.bitboards[s][kBishop]);
    bonus = BishopKnightCornerTable[SquareColour[bishop] ? 1 : 0][enemy_king];
  } else {
    // A distance of 3 between the kings is neutral. With the tropism at 10 and the enemy king on a
    // corner worth 200, distance 2 gives 210 and distance 5 gives 180.
    bonus = KingEdgeTable[enemy_king] - KingKingTropism * (Distance(p.king_square[s], enemy_king) - 3);
  }
  AddScore(tree, s, bonus, bonus);
}

int RefreshTrojanCheckFlag(SearchBlock* tree) {
  const BoardState& p = tree->position;
  const int8_t* b = p.board;
  auto minor = [&](int sq, int side) {
    const int code = side ? b[sq] : -b[sq];
    return code == kKnight || code == kBishop;
  };
  auto has_queen_and_rook = [&](int side) { return p.counts[side][kQueen] && p.counts[side][kRook]; };
  const int wk = p.king_square[kWhite];
  const int bk = p.king_square[kBlack];
  int flag = 0;
  // Squares 30, 23 and 39 are g4, h3 and h5. If the h3 pawn takes the piece on g4, the h5 pawn can
  // retake and open the h-file towards the king. The next three lines mirror this for the a-file
  // and for Black's king.
  if ((wk == 6 || wk == 7) && has_queen_and_rook(kBlack) && minor(30, kBlack) && b[23] == 1 && b[39] == -1) flag = 1;
  if ((wk == 0 || wk == 1) && has_queen_and_rook(kBlack) && minor(25, kBlack) && b[16] == 1 && b[32] == -1) flag = 1;
  if ((bk == 62 || bk == 63) && has_queen_and_rook(kWhite) && minor(38, kWhite) && b[47] == -1 && b[31] == 1) flag = 1;
  if ((bk == 56 || bk == 57) && has_queen_and_rook(kWhite) && minor(33, kWhite) && b[40] == -1 && b[24] == 1) flag = 1;
  TrojanCheckFlag = flag;
  // Scores stored while the flag had its other value were made with a different king term, so they
  // cannot be mixed with new ones.
  if (flag != PreviousTrojanCheckFlag) {
    if (flag) PrintMasked(kShowGeneral, "              trojan check enabled\n");
    PrintMasked(kShowGeneral, "              clearing hash tables\n");
    EraseTranspositionScores();
  }
  // EvaluatePosition starts its fifty-move scaling above the same count, so scores stored before
  // that no longer fit. Above 80, every call erases them.
  if (tree->ply_state[0].fifty_moves > 80) {
    EraseTranspositionScores();
    PrintMasked(kShowGeneral, "              clearing hash tables (50 moves fix)\n");
  }
  PreviousTrojanCheckFlag = flag;
  return flag;
}

int EvaluatePosition(SearchBlock* tree, int ply, int wtm, int alpha, int beta) {
  const BoardState& p = tree->position;
  // 1-2. Attack potential, the phase, fresh accumulators.
  tree->attacking_material[kWhite] = AttackingMaterial(tree, kWhite);
  tree->attacking_material[kBlack] = AttackingMaterial(tree, kBlack);
  tree->EvaluationCount++;
  const int pieces_w = p.counts[kWhite][0];
  const int pieces_b = p.counts[kBlack][0];
  // The cap matters after promotions: a larger total would make the endgame weight 62 - phase
  // negative.
  const int phase = pieces_w + pieces_b < 62 ? pieces_w + pieces_b : 62;
  tree->score_mg = 0;
  tree->score_eg = 0;
  const int draw = DrawScoreBySide[kWhite];

  // 3. Material.
  EvalTermMaterial(tree, wtm);

  // 4. Can either side still win?
  int can_win = 3;
  const uint64_t white_pawns = p.bitboards[kWhite][kPawn];
  const uint64_t black_pawns = p.bitboards[kBlack][kPawn];
  if (pieces_w < 13 && pieces_b < 13) {
    const bool pawn_ending =
        pieces_w == 0 && pieces_b == 0 && (white_pawns & FilesBToGMask) && (black_pawns & FilesBToGMask);
    if (!pawn_ending) {
      const int d = (p.counts[1][kRook] - p.counts[0][kRook]) + 2 * (p.counts[1][kQueen] - p.counts[0][kQueen]);
      const int m = (p.counts[1][kKnight] + p.counts[1][kBishop]) - (p.counts[0][kKnight] + p.counts[0][kBishop]);
      // Bit 0 of can_win stands for White and bit 1 for Black. A rook for a minor piece does not
      // win without pawns, so a side that has none loses its bit here.
      if (Absolute(d) == 1 && d == -m) {
        if (!black_pawns) can_win = 1;
        if (!white_pawns) can_win &= ~1;
      }
      if (can_win) {
        if (!SideCanForceWin(tree, kWhite)) can_win &= ~1;
        if (!SideCanForceWin(tree, kBlack)) can_win &= ~2;
      }
    }
  }

  // 5.
  tree->all_pawns = white_pawns | black_pawns;

  if (!tree->all_pawns) {
    // 6. Pawnless endings with a piece to win with: the drive alone decides.
    if (pieces_w > 3 || pieces_b > 3) {
      if (p.material_evaluation > 0) ScoreLoneKingDrive(tree, kWhite);
      if (p.material_evaluation < 0) ScoreLoneKingDrive(tree, kBlack);
      int e = tree->score_eg;
      if (e > draw && !(can_win & 1)) e = e / 4;
      if (e < draw && !(can_win & 2)) e = e / 4;
      tree->score_eg = e;
      return ForSideToMove(wtm, e);
    }
  } else {
    // 7. Pawn structure from the cache, then the passed pawns and races.
    LoadPawnRecord(tree);
    const PawnStructureRecord& record = tree->pawn_score;
    tree->score_mg += record.score_mg;
    tree->score_eg += record.score_eg;
    if (record.passed_files[kBlack] | record.passed_files[kWhite]) {
      EvalTermPassedPawns(tree, kBlack);
      EvalTermPassedPawns(tree, kWhite);
      if ((pieces_w == 0 && record.passed_files[kBlack]) || (pieces_b == 0 && record.passed_files[kWhite]))
        ScorePawnRaces(tree, wtm);
    }
  }

  // 8. Development, for sides that could still castle at the root.
  if (tree->ply_state[1].castle[kBlack] != 0) EvalTermDevelopment(tree, ply, kBlack);
  if (tree->ply_state[1].castle[kWhite] != 0) EvalTermDevelopment(tree, ply, kWhite);

  // 9. Lazy exit.
  tree->tropism[kBlack] = 0;
  tree->tropism[kWhite] = 0;
  int lazy = Blend(phase, tree->score_mg, tree->score_eg);
  if (!wtm) lazy = -lazy;
  const int minors_rooks = p.counts[0][kKnight] + p.counts[0][kBishop] + p.counts[0][kRook] + p.counts[1][kKnight] +
                           p.counts[1][kBishop] + p.counts[1][kRook];
  // Room for the terms that may be skipped, growing with the pieces they would score. Twelve
  // minors and rooks and two queens give 48 + 16 + 125 = 189, so with beta at 50 a partial score
  // of 239 or more skips them.
  const int margin = 4 * minors_rooks + 8 * (p.counts[0][kQueen] + p.counts[1][kQueen]) + kLazyBaseMargin;
  if (!(lazy - margin >= beta || lazy + margin <= alpha)) {
    // 10. Pieces, then kings (which read the tropism of all pieces).
    for (int side = kBlack; side <= kWhite; side++) {
      EvalTermKnights(tree, side);
      EvalTermBishops(tree, side);
      EvalTermRooks(tree, side);
      EvalTermQueens(tree, side);
    }
    EvalTermKings(tree, ply, kBlack);
    EvalTermKings(tree, ply, kWhite);
  }

  // 11. Blend.
  int v = Blend(phase, tree->score_mg, tree->score_eg);

  // 12. Opposite-coloured bishops.
  if (pieces_w <= 8 && pieces_b <= 8 && p.counts[1][kBishop] == 1 && p.counts[0][kBishop] == 1 &&
      SquareColour[LowestBitOf(p.bitboards[1][kBishop])] != SquareColour[LowestBitOf(p.bitboards[0][kBishop])]) {
    const int pawns_w = p.counts[1][kPawn];
    const int pawns_b = p.counts[0][kPawn];
    if (pieces_w == 3 && pieces_b == 3 && ((pawns_w < 4 && pawns_b < 4) || Absolute(pawns_w - pawns_b) <= 1))
      v = v / 2;
    else if (pieces_w == pieces_b)
      v = 3 * v / 4;
  }

  // 13. Draw clamps.
  if (can_win == 1 && v < draw) v = draw;
  // A side that cannot win can still lose, so the limit works in one direction. Only when neither
  // side can win does the score become the draw value itself.
  if (can_win == 2 && v > draw) v = draw;
  if (can_win == 0) v = draw;

  // 14. Fifty-move scaling; the counter is capped so the factor never turns negative.
  int counter = tree->ply_state[ply].fifty_moves;
  // The factor is 20 / 20 at 81, half at 91 and zero at 101, which leaves only the draw score. A v
  // of 200 at 91 gives 10 * 200 / 20 = 100, plus draw.
  if (counter > 80) {
    if (counter > 101) counter = 101;
    v = (101 - counter) * v / 20 + draw;
  }

  return ForSideToMove(wtm, v);
}
