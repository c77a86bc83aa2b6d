// Pawn structure (cached per pawn configuration), passed pawns and pawn races.
#include "board/bits.h"
#include "board/tables.h"
#include "eval/eval_internal.h"
#include "eval/evaluate.h"
#include "eval/parameters.h"

using namespace eval_detail;

namespace {

// [side][absolute rank]
constexpr int32_t kCandidateMg[2][8] = {{0, 0, 36, 16, 8, 4, 4, 0}, {0, 4, 4, 8, 16, 36, 0, 0}};
constexpr int32_t kCandidateEg[2][8] = {{0, 0, 48, 32, 16, 9, 9, 0}, {0, 9, 9, 16, 32, 48, 0, 0}};
// [sheltered side][absolute rank of the most advanced enemy pawn on the file]
constexpr int32_t kShelterStorm[2][8] = {{0, 0, 0, 1, 2, 3, 0, 0}, {0, 0, 3, 2, 1, 0, 0, 0}};
// Shelter groups in record order: f-h, d-f, c-e, a-c (first file of each).
constexpr int kShelterGroupFirstFile[4] = {5, 3, 2, 0};

inline int ForwardRay(int side) { return side ? kNorth : kSouth; }
// Rank outweighs file in the square numbers, so the highest bit is White's most advanced pawn and
// the lowest is Black's. The set must not be empty.
inline int MostAdvanced(int side, uint64_t pawns) { return side ? HighestBitOf(pawns) : LowestBitOf(pawns); }

// Rates how badly one file shelters the king of side s; a higher sum is worse. For White with its
// pawn on rank index 2 and a black pawn on index 3, storm 2 plus 1 for the advanced shelter pawn
// gives 3.
int ShelterFileDefect(const BoardState& p, int s, int file) {
  const int e = 1 - s;
  const uint64_t own = p.bitboards[s][kPawn] & FileMask[file];
  const uint64_t enemy = p.bitboards[e][kPawn] & FileMask[file];
  if (!own && !enemy) return KingSafeOpenFile[file];
  int defect = enemy ? kShelterStorm[s][RankOf(MostAdvanced(e, enemy))] : KingSafeHalfOpenFile[file] / 2;
  if (!own)
    defect += KingSafeHalfOpenFile[file];
  else if (own & SetMask[SquareAt(file, s ? 1 : 6)])
    defect += 0;
  else if (own & SetMask[SquareAt(file, s ? 2 : 5)])
    defect += 1;
  else
    defect += 2;
  return defect;
}

}  // namespace

// Adds one side's pawn terms to the record. The file masks of s are reset here, but score_mg and
// score_eg are only added to, so they must hold their starting values before the calls for the two
// sides. EvalTermPassedPawns and ScorePawnRaces read passed_files later.
void EvalTermPawnStructure(SearchBlock* tree, int s) {
  const BoardState& p = tree->position;
  PawnStructureRecord& record = tree->pawn_score;
  const int e = 1 - s;
  const int dir = s ? 8 : -8;
  const int seventh = s ? 6 : 1;
  const int sixth = s ? 5 : 2;
  const uint64_t own = p.bitboards[s][kPawn];
  const uint64_t enemy = p.bitboards[e][kPawn];
  const uint64_t all = own | enemy;
  record.pawn_files[s] = 0;
  record.passed_files[s] = 0;

  // Squares the pawns can reach without being outnumbered by enemy pawns.
  uint64_t safe = 0;
  for (uint64_t set = own; set; set &= set - 1) {
    const int sq = LowestBitOf(set);
    record.pawn_files[s] |= static_cast<uint8_t>(1 << FileOf(sq));
    // The walk ends on the seventh rank without marking it, so front stays on the board and safe
    // holds no square of that rank.
    for (int cur = sq; RankOf(cur) != seventh;) {
      safe |= SetMask[cur];
      const int front = cur + dir;
      if (all & SetMask[front]) break;
      // The squares from which an own pawn guards front are those an enemy pawn on front would
      // attack, hence the reversed side index.
      const int defenders = CountBits(PawnAttacks[e][front] & own);
      const int attackers = CountBits(PawnAttacks[s][front] & enemy);
      if (attackers > defenders) break;
      cur = front;
    }
  }

  int mg = 0, eg = 0;
  for (uint64_t set = own; set; set &= set - 1) {
    const int sq = LowestBitOf(set);
    const int file = FileOf(sq);
    const int rank = RankOf(sq);
    const bool enemy_on_file = (enemy & FileMask[file]) != 0;
    mg += PawnSquares.v[0][s][sq];
    eg += PawnSquares.v[1][s][sq];
    const bool isolated = (own & AdjacentFilesMask[sq]) == 0;
    if (isolated) {
      mg -= PawnIsolated[0];
      eg -= PawnIsolated[1];
      if (!enemy_on_file) {
        mg -= PawnIsolated[0] / 2;
        eg -= PawnIsolated[1] / 2;
      }
    } else {
      // Isolated pawns never get here, so they are not also charged as weak or doubled. A pawn is
      // not weak if some safe square ahead has a pawn guarding it and no more attackers than
      // guards.
      bool weak = true;
      for (uint64_t ahead = safe & Ray[ForwardRay(s)][sq]; ahead; ahead &= ahead - 1) {
        const int t = LowestBitOf(ahead);
        const int defenders = CountBits(PawnAttacks[e][t] & own);
        const int attackers = CountBits(PawnAttacks[s][t] & enemy);
        if (defenders >= 1 && attackers <= defenders) {
          weak = false;
          break;
        }
      }
      // It also escapes if a friendly pawn stands on, or can reach, a square that guards it.
      if (weak && (PawnAttacks[e][sq] & safe)) weak = false;
      if (weak) {
        mg -= PawnWeak[0];
        eg -= PawnWeak[1];
        if (!enemy_on_file) mg -= PawnWeak[0] / 2;
      }
      // Each pawn of the file pays, so a doubled pair that is not isolated costs the penalty
      // twice.
      if (CountBits(own & FileMask[file]) > 1) {
        mg -= DoubledPawn[0];
        eg -= DoubledPawn[1];
      }
      if (own & AdjacentOnRankMask[sq]) {
        mg += PawnDuo[0];
        eg += PawnDuo[1];
      }
    }

    if (!(enemy & PassedPawnMask[s][sq])) {
      record.passed_files[s] |= static_cast<uint8_t>(1 << file);
    } else if (!enemy_on_file && !isolated && !(enemy & PawnAttacks[s][sq])) {
      // Candidate: walk up to the first square an enemy pawn attacks; the pawn
      // is passed once it gets past that square with enough support.
      int supporters = 0, attackers = 1;
      int cur = sq;
      // No enemy pawn is on this file, so a blocker can only be an own pawn. If the first step is
      // blocked, attackers stays 1 and supporters 0, and the test below fails.
      while (RankOf(cur) != seventh && !(all & SetMask[cur + dir])) {
        cur += dir;
        // Counting in safe rather than own credits pawns that can still step up to support this
        // square.
        supporters = CountBits(PawnAttacks[e][cur] & safe);
        attackers = CountBits(PawnAttacks[s][cur] & enemy);
        if (attackers) break;
      }
      if (attackers <= supporters && !(enemy & PassedPawnMask[s][cur + dir])) {
        mg += kCandidateMg[s][rank];
        eg += kCandidateEg[s][rank];
      }
    }

    // A hidden passer faces an enemy pawn on the next square and has a friend diagonally behind,
    // such as White a6 and b5 against a7. The file tests keep the offsets from wrapping round the
    // board edge.
    if (rank == sixth && (enemy & SetMask[sq + dir])) {
      bool hidden = false;
      if (file < 7 && (own & SetMask[sq - dir + 1]) && !(enemy & HiddenPassedRightMask[s][file])) hidden = true;
      if (!hidden && file > 0 && (own & SetMask[sq - dir - 1]) && !(enemy & HiddenPassedLeftMask[s][file]))
        hidden = true;
      if (hidden) {
        mg += HiddenPassedPawn[0];
        eg += HiddenPassedPawn[1];
      }
    }
  }

  for (int group = 0; group < 4; group++) {
    int defects = 0;
    for (int f = kShelterGroupFirstFile[group]; f < kShelterGroupFirstFile[group] + 3; f++)
      defects += ShelterFileDefect(p, s, f);
    // The field is one byte, while the tuned file values may be negative or as large as 10000, so
    // the sum is clamped before the cast.
    record.defects[group][s] = static_cast<uint8_t>(defects < 0 ? 0 : (defects > 255 ? 255 : defects));
  }

  if (s) {
    record.score_mg += mg;
    record.score_eg += eg;
  } else {
    record.score_mg -= mg;
    record.score_eg -= eg;
  }
}

// Scores the passed pawns marked by EvalTermPawnStructure, so the record must be filled first.
// These terms depend on kings and blockers as well as pawns, so they go to the node's score and
// not into the record.
void EvalTermPassedPawns(SearchBlock* tree, int s) {
  const BoardState& p = tree->position;
  const PawnStructureRecord& record = tree->pawn_score;
  const int e = 1 - s;
  const int dir = s ? 8 : -8;
  const uint64_t own = p.bitboards[s][kPawn];
  int mg = 0, eg = 0;
  for (unsigned files = record.passed_files[s]; files; files &= files - 1) {
    const int file = LowestBitOfByte[files];
    // A record that does not describe these pawns must not lead to a scan of
    // an empty set.
    const uint64_t on_file = own & FileMask[file];
    if (!on_file) continue;
    const int sq = MostAdvanced(s, on_file);
    const int rank = RankOf(sq);
    const int r = RelativeRank(s, rank);
    // The weight grows with the relative rank, counted from 0: ranks 1 and 2 give 0, then 3 to 6
    // give 2, 6, 12 and 20.
    int g = (r - 1) * (r - 2);
    if (g < 0) g = 0;
    mg += PassedPawnRank.v[0][s][rank];
    eg += PassedPawnRank.v[1][s][rank];
    if (own & PawnNeighbourMask[sq]) {
      mg += g * ConnectedPassedPawn[0];
      eg += g * ConnectedPassedPawn[1];
    }
    const int t = sq + dir;
    if (p.bitboards[e][0] & SetMask[t]) {
      mg -= BlockadedPassedPawn.v[0][s][rank];
      eg -= BlockadedPassedPawn.v[1][s][rank];
    }
    // King distance to the square ahead counts in the end game only: with g 12, the enemy king 5
    // away and the own king 2 away, the pawn gains 36.
    eg += g * (Distance(p.king_square[e], t) - Distance(p.king_square[s], t));
  }
  if (record.passed_files[s] && OutsidePassedTable[record.passed_files[s]][record.pawn_files[e]]) {
    mg += OutsidePassedPawn[0];
    eg += OutsidePassedPawn[1];
  }
  AddScore(tree, s, mg, eg);
}

// Returns 1 when the ranks are under two apart or both gaps are even. With the pawn side to move
// odd gaps are rounded down first, so the answer is then 1; with the other side to move, a file
// gap of 1 and a rank gap of 3 give 0.
int PawnRaceSquareTest(int mover_is_pawn_side, int a, int b) {
  int fd = Absolute(FileOf(a) - FileOf(b));
  int rd = Absolute(RankOf(a) - RankOf(b));
  if (rd < 2) return 1;
  if (mover_is_pawn_side) {
    if (fd & 1) fd--;
    if (rd & 1) rd--;
  }
  return (!(fd & 1) && !(rd & 1)) ? 1 : 0;
}

void ScorePawnRaces(SearchBlock* tree, int wtm) {
  const BoardState& p = tree->position;
  const PawnStructureRecord& record = tree->pawn_score;
  int best[2] = {8, 8};
  int flag[2] = {0, 0};
  for (int s = kBlack; s <= kWhite; s++) {
    const int e = 1 - s;
    const uint64_t own = p.bitboards[s][kPawn];
    const int own_king = p.king_square[s];
    const int enemy_king = p.king_square[e];

    // King and pawns against a bare king.
    if (own && !p.bitboards[e][kPawn] && p.counts[s][0] == 0 && p.counts[e][0] == 0) {
      for (uint64_t set = own; set; set &= set - 1) {
        const int sq = LowestBitOf(set);
        const int ahead = RelativeRank(s, RankOf(own_king)) - RelativeRank(s, RankOf(sq));
        if (ahead <= 0) continue;
        const int file = FileOf(sq);
        const int king_file = FileOf(own_king);
        if (file == 0 || file == 7) {
          if ((file == 0 && king_file == 1) || (file == 7 && king_file == 6)) {
            const int corner = SquareAt(file, s ? 7 : 0);
            if (Distance(own_king, corner) < Distance(enemy_king, corner)) {
              tree->score_eg += SideSign(s) * PawnCanPromote;
              return;
            }
          }
          continue;
        }
        if (Distance(own_king, sq) < Distance(enemy_king, sq) &&
            (ahead >= 2 || RelativeRank(s, RankOf(own_king)) == 5)) {
          tree->score_eg += SideSign(s) * PawnCanPromote;
          return;
        }
        if (ahead == 1 && PawnRaceSquareTest(wtm == s, own_king, enemy_king)) {
          tree->score_eg += SideSign(s) * PawnCanPromote;
          return;
        }
      }
    }

    // Passed pawns the bare enemy king cannot catch.
    if (p.counts[e][0] == 0) {
      for (unsigned files = record.passed_files[s]; files; files &= files - 1) {
        const int file = LowestBitOfByte[files];
        const uint64_t on_file = own & FileMask[file];
        if (!on_file) continue;
        const int sq = MostAdvanced(s, on_file);
        const bool inside_s_to_move = (PawnSquareMask[s][s][sq] & SetMask[enemy_king]) != 0;
        const bool inside_e_to_move = (PawnSquareMask[s][e][sq] & SetMask[enemy_king]) != 0;
        flag[e] = inside_s_to_move != inside_e_to_move;
        if (PawnSquareMask[s][wtm][sq] & SetMask[enemy_king]) continue;
        int moves = s ? 7 - RankOf(sq) : RankOf(sq);
        // An own king in the path costs one move to step aside. On a rook file the count of 100
        // can never beat best, so that pawn is dropped.
        if (SetMask[own_king] & Ray[ForwardRay(s)][sq]) {
          moves += 1;
          if (file == 0 || file == 7) moves = 100;
        }
        // The double step saves a move: a white pawn on rank index 1 needs 6 - 1 = 5.
        if (RelativeRank(s, RankOf(sq)) == 1) moves -= 1;
        if (moves < best[s]) best[s] = moves;
      }
    }
  }

  const int w = best[kWhite], b = best[kBlack];
  if ((w == 8 && b == 8) || (flag[kWhite] && flag[kBlack])) return;
  // A quicker promotion is worth more: a lone white runner needing 3 moves adds PawnCanPromote +
  // 20. Equal counts score nothing.
  const int race = PawnCanPromote + 50;
  if (w < 8 && b == 8)
    tree->score_eg += race - 10 * w;
  else if (b < 8 && w == 8)
    tree->score_eg -= race - 10 * b;
  else if (w < b)
    tree->score_eg += race - 10 * w;
  else if (b < w)
    tree->score_eg -= race - 10 * b;
}
