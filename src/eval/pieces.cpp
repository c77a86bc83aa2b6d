// Knight, bishop, rook and queen terms, with their tropism towards the enemy king.
#include "board/bits.h"
#include "board/tables.h"
#include "eval/eval_internal.h"
#include "eval/evaluate.h"
#include "eval/parameters.h"

using namespace eval_detail;

namespace {

// Mobility rings by distance from the centre (knights, bishops) and by file (rooks).
constexpr uint64_t kCentreRings[4] = {0xff818181818181ffULL, 0x007e424242427e00ULL, 0x00003c24243c0000ULL,
                                      0x0000001818000000ULL};
// Each ring is a pair of mirrored files: 0x81 sets bits 0 and 7 of every rank (a and h), 0x18 bits
// 3 and 4 (d and e). The four rings cover the board without overlap, so a square is counted once,
// by its file whatever its rank.
constexpr uint64_t kFileRings[4] = {0x8181818181818181ULL, 0x4242424242424242ULL, 0x2424242424242424ULL,
                                    0x1818181818181818ULL};
constexpr int32_t kBishopPairMobility[4] = {2, 3, 4, 5};
constexpr int kKnightMobilityBase = 16;
// The base is taken off the weighted count, so a hemmed-in piece scores below zero. With the pair
// weights, a bishop on a1 of an empty board gets 2+3+4+5+5+4+3+2 = 28, less 10 gives 18; fully
// blocked it has just its own square, 2 - 10 = -8.
constexpr int kBishopMobilityBase = 10;
constexpr int kRookMobilityBase = 16;
// Indexed by the queen's distance from her own king and subtracted from the enemy's tropism: up to
// distance 2 she lowers it by 2, while at 6 or 7 the negative entries raise it by 1.
constexpr int32_t kQueenOwnKingDistance[8] = {2, 2, 2, 1, 0, 0, -1, -1};

// White's values, rank 8 first; Black's are mirrored top to bottom.
constexpr int32_t kBishopOutpostDiagram[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 1, 1, 1, 1, 0, 0,  //
    0, 1, 3, 3, 3, 3, 1, 0,  //
    0, 3, 5, 5, 5, 5, 3, 0,  //
    0, 1, 2, 2, 2, 2, 1, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
};
// Square 0 is a1, so White's squares are flipped to match the diagram and Black's index it
// directly. White's e4 is 28, and 28 ^ 56 = 36 gives 5; Black's e5 is 36 and gives the same 5.
inline int BishopOutpostValue(int side, int sq) { return kBishopOutpostDiagram[side ? sq ^ 56 : sq]; }

// Callers add the piece's own square to reach, so a piece without moves is still graded by where
// it stands.
int Mobility(uint64_t reach, const uint64_t (&rings)[4], const int32_t* weights, int base) {
  int score = -base;
  for (int i = 0; i < 4; i++) score += CountBits(reach & rings[i]) * weights[i];
  return score;
}

// An outpost the enemy pawns can never challenge; worth more when a pawn
// defends it, and more again when no enemy minor piece can trade it off.
int Outpost(const BoardState& p, int s, int sq, int v) {
  const int e = 1 - s;
  if (v == 0 || (p.bitboards[e][kPawn] & OutpostMask[s][sq])) return 0;
  int score = v;
  // The lookup is reversed: the squares an enemy pawn on sq would attack are those from which a
  // pawn of s defends sq.
  if (PawnAttacks[e][sq] & p.bitboards[s][kPawn]) {
    // Integer halves: v = 5 gives 5 + 2 = 7 with a pawn's support, and 7 + 5 = 12 if no enemy
    // minor piece can capture here. Without that support the second bonus is not considered.
    score += v / 2;
    // A bishop stays on one square colour, so an enemy bishop of the other colour does not cost
    // the bonus; an enemy knight anywhere does.
    const uint64_t same_colour = (SetMask[sq] & DarkSquaresMask) ? DarkSquaresMask : ~DarkSquaresMask;
    if (!p.bitboards[e][kKnight] && !(p.bitboards[e][kBishop] & same_colour)) score += v;
  }
  return score;
}

}  // namespace

// Adds to tropism without clearing it, as do the bishop, rook and queen terms below, so the totals
// of both sides must be set up before the first of them runs. attacking_material must be ready
// too, since it decides whether closeness to the enemy king counts.
void EvalTermKnights(SearchBlock* tree, int s) {
  const BoardState& p = tree->position;
  const int e = 1 - s;
  const uint64_t own = p.bitboards[s][0];
  const int enemy_king = p.king_square[e];
  int mg = 0, eg = 0;
  for (uint64_t set = p.bitboards[s][kKnight]; set; set &= set - 1) {
    const int sq = LowestBitOf(set);
    mg += KnightSquares.v[0][s][sq];
    eg += KnightSquares.v[1][s][sq];
    const int outpost = Outpost(p, s, sq, KnightOutpost.v[s][sq]);
    const int mobility =
        Mobility((KnightAttacks[sq] & ~own) | SetMask[sq], kCentreRings, KnightMobility, kKnightMobilityBase);
    mg += outpost + mobility;
    eg += outpost + mobility;
    if (tree->attacking_material[s]) tree->tropism[s] += KnightKingTropism[Distance(sq, enemy_king)];
  }
  AddScore(tree, s, mg, eg);
}

void EvalTermBishops(SearchBlock* tree, int s) {
  const BoardState& p = tree->position;
  const int e = 1 - s;
  const uint64_t own = p.bitboards[s][0];
  const uint64_t occupied = p.bitboards[0][0] | p.bitboards[1][0];
  const uint64_t enemy_pawns = p.bitboards[e][kPawn];
  const int enemy_king = p.king_square[e];
  // The number of bishops alone selects the pair weights, and they then apply to each bishop of s.
  const int32_t* weights = p.counts[s][kBishop] >= 2 ? kBishopPairMobility : BishopMobility;
  // Pawns must stand on both wings for the bonus; pawns on the d and e files do not help.
  const bool wing_pawns = (tree->all_pawns & FilesAToCMask) && (tree->all_pawns & FilesFToHMask);
  int mg = 0, eg = 0;
  for (uint64_t set = p.bitboards[s][kBishop]; set; set &= set - 1) {
    const int sq = LowestBitOf(set);
    mg += BishopSquares.v[0][s][sq];
    eg += BishopSquares.v[1][s][sq];
    int both = Outpost(p, s, sq, BishopOutpostValue(s, sq));
    // Trapped behind an enemy pawn on the rim (squares from White's view).
    const int rel = s ? sq : sq ^ 56;
    const int mirror = s ? 0 : 56;
    // For White the cases are a7 with a pawn on b6, b8 with c7, h7 with g6 and g8 with f7. For
    // Black rel is already flipped, so mirror flips the pawn squares back to real ones: a2 with
    // b3, and so on.
    if ((rel == 48 && (enemy_pawns & SetMask[41 ^ mirror])) || (rel == 57 && (enemy_pawns & SetMask[50 ^ mirror])) ||
        (rel == 55 && (enemy_pawns & SetMask[46 ^ mirror])) || (rel == 62 && (enemy_pawns & SetMask[53 ^ mirror])))
      both -= BishopTrapped;
    both += Mobility((BishopAttacks(sq, occupied) & ~own) | SetMask[sq], kCentreRings, weights, kBishopMobilityBase);
    mg += both;
    eg += both;
    if (wing_pawns) {
      mg += BishopWingPawns[0];
      eg += BishopWingPawns[1];
    }
    if (tree->attacking_material[s]) {
      // The own queen is lifted off, so a bishop lined up behind her still bears on the king.
      // Reaching a square beside the king scores as distance 1, however far away the bishop
      // stands.
      const uint64_t reach = BishopAttacks(sq, occupied & ~p.bitboards[s][kQueen]);
      const int d = (reach & KingAttacks[enemy_king]) ? 1 : Distance(sq, enemy_king);
      tree->tropism[s] += BishopKingTropism[d];
    }
  }
  AddScore(tree, s, mg, eg);
}

void EvalTermRooks(SearchBlock* tree, int s) {
  const BoardState& p = tree->position;
  const PawnStructureRecord& record = tree->pawn_score;
  const int e = 1 - s;
  const uint64_t own = p.bitboards[s][0];
  const uint64_t occupied = p.bitboards[0][0] | p.bitboards[1][0];
  const int enemy_king = p.king_square[e];
  const int own_king = p.king_square[s];
  const int first_rank = s ? 0 : 7;
  const int seventh = s ? 6 : 1;
  int mg = 0, eg = 0;
  for (uint64_t set = p.bitboards[s][kRook]; set; set &= set - 1) {
    const int sq = LowestBitOf(set);
    const int file = FileOf(sq);
    if (!(p.bitboards[s][kPawn] & FileMask[file])) {
      if (!(p.bitboards[e][kPawn] & FileMask[file])) {
        mg += RookOpenFile[0];
        eg += RookOpenFile[1];
      } else {
        mg += RookHalfOpenFile[0];
        eg += RookHalfOpenFile[1];
      }
    }
    if (RankOf(sq) == seventh) {
      mg += RookOnSeventh[0];
      eg += RookOnSeventh[1];
    }
    const uint64_t attacks = RookAttacks(sq, occupied);
    const uint64_t white_on_file = p.bitboards[kWhite][kPawn] & FileMask[file];
    // The farthest square the rook reaches northwards must be White's most advanced pawn on the
    // file. A rook on a1 with a pawn on a5 passes, but a piece on a3 ends the ray at 16 instead of
    // 32. Whose rook it is does not matter: standing behind an enemy passed pawn earns the bonus
    // too.
    if ((record.passed_files[kWhite] & (1 << file)) && white_on_file &&
        HighestBitIndex(attacks & Ray[kNorth][sq]) == HighestBitOf(white_on_file)) {
      mg += RookBehindPassedPawn[0];
      eg += RookBehindPassedPawn[1];
    }
    const uint64_t black_on_file = p.bitboards[kBlack][kPawn] & FileMask[file];
    if ((record.passed_files[kBlack] & (1 << file)) && black_on_file &&
        LowestBitIndex(attacks & Ray[kSouth][sq]) == LowestBitOf(black_on_file)) {
      mg += RookBehindPassedPawn[0];
      eg += RookBehindPassedPawn[1];
    }
    if (RankOf(own_king) == first_rank && RankOf(sq) == first_rank) {
      const int king_file = FileOf(own_king);
      // The rook is shut in between its king and the corner: king g1 with rook h1, or king c1 with
      // rook a1 or b1. A king on the d or e file never triggers this.
      if ((king_file <= 2 && file < king_file) || (king_file >= 5 && file > king_file)) {
        mg -= RookTrapped;
        eg -= RookTrapped;
      }
    }
    const int mobility = Mobility((attacks & ~own) | SetMask[sq], kFileRings, RookMobility, kRookMobilityBase);
    mg += mobility;
    eg += mobility;
    if (tree->attacking_material[s]) {
      // Own rooks and queens are transparent here, so the rear one of two doubled rooks also
      // reaches the king. The mobility above uses the real occupancy, where they block.
      const uint64_t reach = RookAttacks(sq, occupied & ~(p.bitboards[s][kQueen] | p.bitboards[s][kRook]));
      const int d = (reach & KingAttacks[enemy_king]) ? 1 : Distance(sq, enemy_king);
      tree->tropism[s] += RookKingTropism[d];
    }
  }
  AddScore(tree, s, mg, eg);
}

void EvalTermQueens(SearchBlock* tree, int s) {
  const BoardState& p = tree->position;
  const int e = 1 - s;
  int mg = 0, eg = 0;
  for (uint64_t set = p.bitboards[s][kQueen]; set; set &= set - 1) {
    const int sq = LowestBitOf(set);
    mg += QueenSquares.v[0][s][sq];
    eg += QueenSquares.v[1][s][sq];
    if (tree->attacking_material[s]) tree->tropism[s] += QueenKingTropism[Distance(sq, p.king_square[e])];
    // Not tied to attacking_material: this is the queen's defensive share, and it changes the
    // enemy's total instead of that of s.
    tree->tropism[e] -= kQueenOwnKingDistance[Distance(sq, p.king_square[s])];
  }
  AddScore(tree, s, mg, eg);
}
