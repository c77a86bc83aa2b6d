/*
 * Finds the men that bear on a square, scores a run of captures there and detects men pinned to
 * their king. Everything is read from the bitboards of the search record's position, which stays
 * unchanged. The exchange score starts from the full attacker set and then works on a local
 * occupancy as men leave the board. One pin query starts from a single man, the other from the
 * king.
 */
#include "board/attacks.h"

#include "board/bits.h"

const int32_t ExchangeValues[7] = {0, 100, 300, 300, 500, 900, 9900};

uint64_t AttackersOfSquare(const SearchBlock* tree, int square) {
  const BoardState& p = tree->position;
  const uint64_t occupied = p.bitboards[0][0] | p.bitboards[1][0];
  // The pawn tables are read backwards: a black pawn attacks the square exactly when a white pawn
  // on it would attack that black pawn.
  return (PawnAttacks[kWhite][square] & p.bitboards[kBlack][kPawn]) |
         (PawnAttacks[kBlack][square] & p.bitboards[kWhite][kPawn]) |
         (KnightAttacks[square] & (p.bitboards[0][kKnight] | p.bitboards[1][kKnight])) |
         (BishopAttacks(square, occupied) & p.bishops_queens) | (RookAttacks(square, occupied) & p.rooks_queens) |
         (KingAttacks[square] & (p.bitboards[0][kKing] | p.bitboards[1][kKing]));
}

namespace {

// Sliders uncovered on `to` once the man of `type` has left the occupancy.
inline uint64_t XrayAttackers(const BoardState& p, int type, int to, uint64_t occupancy) {
  uint64_t found = 0;
  if (type == kPawn || type == kBishop || type == kQueen) found |= BishopAttacks(to, occupancy) & p.bishops_queens;
  // A pawn is tested here too, because a pawn push can uncover a rook or queen behind it on the
  // file.
  if (type == kPawn || type == kRook || type == kQueen) found |= RookAttacks(to, occupancy) & p.rooks_queens;
  return found;
}

}  // namespace

// Plays out captures on `to`, least valuable man first, then folds the gains back. A rook taking a
// pawn guarded by a pawn gives gain[0] = 100 and gain[1] = 500 - 100 = 400, so the score is -400.
int StaticExchangeScore(const SearchBlock* tree, int from, int to, int wtm) {
  const BoardState& p = tree->position;
  uint64_t occupancy = p.bitboards[0][0] | p.bitboards[1][0];
  uint64_t attackers = AttackersOfSquare(tree, to);
  int gain[40];
  gain[0] = ExchangeValues[p.board[to] < 0 ? -p.board[to] : p.board[to]];
  const int first = p.board[from] < 0 ? -p.board[from] : p.board[from];
  int at_stake = ExchangeValues[first];
  occupancy &= ClearMask[from];
  attackers = (attackers | XrayAttackers(p, first, to, occupancy)) & occupancy;
  int side = 1 - wtm;
  int n = 1;
  while (attackers && n < 40) {
    int type = kPawn;
    while (type <= kKing && !(attackers & p.bitboards[side][type])) type++;
    // The side to recapture has no attacker left, even if the other side still has some.
    if (type > kKing) break;
    occupancy &= ClearMask[LowestBitOf(attackers & p.bitboards[side][type])];
    attackers |= XrayAttackers(p, type, to, occupancy);
    gain[n] = at_stake - gain[n - 1];
    at_stake = ExchangeValues[type];
    n++;
    // The slider sets still hold men already used up, so the occupancy must filter them out again.
    attackers &= occupancy;
    side = 1 - side;
  }
  // Either side may stop capturing, so each gain is capped by the best reply to it.
  for (int k = n - 2; k >= 0; k--)
    if (-gain[k + 1] < gain[k]) gain[k] = -gain[k + 1];
  return gain[0];
}

int IsPinnedToOwnKing(const SearchBlock* tree, int side, int square) {
  const BoardState& p = tree->position;
  const int king = p.king_square[side];
  if (king == kNoSquare) return 0;
  const uint64_t occupied = p.bitboards[0][0] | p.bitboards[1][0];
  const uint64_t enemy = p.bitboards[1 - side][0];
  uint64_t line, sliders;
  switch (Direction[square][king]) {
    case 1:
    case -1:
      line = RookAttacks(square, occupied) & RankMask[RankOf(square)];
      sliders = p.rooks_queens;
      break;
    case 8:
    case -8:
      line = RookAttacks(square, occupied) & FileMask[FileOf(square)];
      sliders = p.rooks_queens;
      break;
    case 7:
    case -7:
      line = BishopAttacks(square, occupied) & (Ray[kNorthWest][square] | Ray[kSouthEast][square]);
      sliders = p.bishops_queens;
      break;
    case 9:
    case -9:
      line = BishopAttacks(square, occupied) & (Ray[kNorthEast][square] | Ray[kSouthWest][square]);
      sliders = p.bishops_queens;
      break;
    default:
      return 0;
  }
  // Each direction stops at its first man, so seeing both king and enemy slider puts them on
  // opposite sides of the square.
  return (line & p.bitboards[side][kKing]) && (line & sliders & enemy) ? 1 : 0;
}

uint64_t PinnedMen(const SearchBlock* tree, int side) {
  const BoardState& p = tree->position;
  const int king = p.king_square[side];
  if (king == kNoSquare) return 0;
  const uint64_t occupied = p.bitboards[0][0] | p.bitboards[1][0];
  // Enemy sliders that would attack the king on an empty board.
  uint64_t snipers = ((RookAttacks(king, 0) & p.rooks_queens) | (BishopAttacks(king, 0) & p.bishops_queens)) &
                     p.bitboards[1 - side][0];
  uint64_t pinned = 0;
  while (snipers) {
    const int sniper = LowestBitOf(snipers);
    snipers &= snipers - 1;
    const uint64_t between = BetweenSquares[sniper][king] & occupied;
    // Exactly one man may stand between: with two, neither is pinned. A lone enemy man is dropped
    // by the mask.
    if (between && !(between & (between - 1))) pinned |= between & p.bitboards[side][0];
  }
  return pinned;
}
