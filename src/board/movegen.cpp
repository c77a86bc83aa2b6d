// The four move generators. Every loop visits squares from the mover's far end
// (White h8 towards a1, Black a1 towards h8), origins and destinations alike:
// the move picker keeps generation order among equal sort keys, so the order
// is part of the behaviour.
#include "board/movegen.h"

#include "board/attacks.h"
#include "board/bits.h"
#include "board/tables.h"

namespace {

constexpr uint64_t kLastRank[2] = {0x00000000000000ffULL, 0xff00000000000000ULL};
constexpr uint64_t kSeventhRank[2] = {0x000000000000ff00ULL, 0x00ff000000000000ULL};
constexpr uint64_t kEnPassantRank[2] = {0x0000000000ff0000ULL, 0x0000ff0000000000ULL};
constexpr int kKingHome[2] = {60, 4};
constexpr uint64_t kKingSideEmpty[2] = {(1ULL << 61) | (1ULL << 62), (1ULL << 5) | (1ULL << 6)};
constexpr uint64_t kQueenSideEmpty[2] = {(1ULL << 57) | (1ULL << 58) | (1ULL << 59),
                                         (1ULL << 1) | (1ULL << 2) | (1ULL << 3)};
constexpr int kKingSideTarget[2] = {62, 6};
constexpr int kQueenSideTarget[2] = {58, 2};
constexpr int kKingSideRookHome[2] = {63, 7};
constexpr int kQueenSideRookHome[2] = {56, 0};
// Offsets from a pawn move's destination back to its origin.
constexpr int kBackPush[2] = {8, -8};
constexpr int kBackDouble[2] = {16, -16};
constexpr int kBackTowardA[2] = {9, -7};
constexpr int kBackTowardH[2] = {7, -9};

template <int side>
inline int NextSquare(uint64_t& set) {
  if constexpr (side == kWhite) {
    const int sq = HighestBitOf(set);
    set = ClearHighestBit(set, sq);
    return sq;
  } else {
    const int sq = LowestBitOf(set);
    set &= set - 1;
    return sq;
  }
}

template <int side>
inline uint64_t Forward(uint64_t set) {
  return side == kWhite ? set << 8 : set >> 8;
}
template <int side>
inline uint64_t CaptureTowardA(uint64_t pawns) {
  return side == kWhite ? (pawns & NotFileAMask) << 7 : (pawns & NotFileAMask) >> 9;
}
template <int side>
inline uint64_t CaptureTowardH(uint64_t pawns) {
  return side == kWhite ? (pawns & NotFileHMask) << 9 : (pawns & NotFileHMask) >> 7;
}

// Type of side's opponent's man on sq, 0 when empty.
template <int side>
inline int EnemyOn(const BoardState& p, int sq) {
  return side == kWhite ? -p.board[sq] : p.board[sq];
}

inline MoveCode Code(int from, int to, int piece, int captured = 0, int promotion = 0) {
  return from | (to << 6) | (piece << 12) | (captured << 15) | (promotion << 18);
}

// The en-passant target as a set, dropped unless the pawn that made the double
// step really stands behind it: a target left over from an edited or mirrored
// board must not produce a capture of a pawn that is not there.
template <int side>
inline uint64_t EnPassantSet(const SearchBlock* tree, int ply) {
  const int t = tree->ply_state[ply].enpassant_target;
  if (t == 0 || t > 63) return 0;
  const uint64_t bit = 1ULL << t;
  if (!(bit & kEnPassantRank[side])) return 0;
  const BoardState& p = tree->position;
  if (p.board[t] != 0 || EnemyOn<side>(p, t + kBackPush[side]) != kPawn) return 0;
  return bit;
}

template <int piece>
inline uint64_t AttacksFrom(int from, uint64_t occupied) {
  if constexpr (piece == kKnight) return KnightAttacks[from];
  if constexpr (piece == kBishop) return BishopAttacks(from, occupied);
  if constexpr (piece == kRook) return RookAttacks(from, occupied);
  if constexpr (piece == kQueen) return QueenAttacks(from, occupied);
  if constexpr (piece == kKing) return KingAttacks[from];
  return 0;
}

// Moves of every man of one type onto targets; captures carry the man taken.
template <int side, int piece, bool captures>
inline MoveCode* PieceMoves(const BoardState& p, uint64_t targets, uint64_t occupied, MoveCode* list) {
  uint64_t men = p.bitboards[side][piece];
  while (men) {
    const int from = NextSquare<side>(men);
    uint64_t to_set = AttacksFrom<piece>(from, occupied) & targets;
    const MoveCode base = from | (piece << 12);
    while (to_set) {
      const int to = NextSquare<side>(to_set);
      MoveCode m = base | (to << 6);
      if constexpr (captures) m |= EnemyOn<side>(p, to) << 15;
      *list++ = m;
    }
  }
  return list;
}

inline MoveCode* WritePromotions(MoveCode* list, int from, int to, int captured, bool with_queen) {
  const MoveCode base = Code(from, to, kPawn, captured);
  if (with_queen) *list++ = base | (kQueen << 18);
  *list++ = base | (kRook << 18);
  *list++ = base | (kBishop << 18);
  *list++ = base | (kKnight << 18);
  return list;
}

template <int side>
MoveCode* CaptureMoves(SearchBlock* tree, int ply, MoveCode* list) {
  constexpr int e = 1 - side;
  const BoardState& p = tree->position;
  const uint64_t occupied = p.bitboards[0][0] | p.bitboards[1][0];
  const uint64_t enemy = p.bitboards[e][0];

  list = PieceMoves<side, kKnight, true>(p, enemy, occupied, list);
  list = PieceMoves<side, kBishop, true>(p, enemy, occupied, list);
  list = PieceMoves<side, kRook, true>(p, enemy, occupied, list);
  list = PieceMoves<side, kQueen, true>(p, enemy, occupied, list);
  list = PieceMoves<side, kKing, true>(p, enemy, occupied, list);

  const uint64_t pawns = p.bitboards[side][kPawn];
  // Queen promotions by a push, lowest square first for both sides.
  uint64_t pushes = Forward<side>(pawns & kSeventhRank[side]) & ~occupied;
  while (pushes) {
    const int to = LowestBitOf(pushes);
    pushes &= pushes - 1;
    *list++ = Code(to + kBackPush[side], to, kPawn, 0, kQueen);
  }

  const uint64_t targets = enemy | EnPassantSet<side>(tree, ply);
  for (int wing = 0; wing < 2; wing++) {
    uint64_t to_set = (wing == 0 ? CaptureTowardA<side>(pawns) : CaptureTowardH<side>(pawns)) & targets;
    const int back = wing == 0 ? kBackTowardA[side] : kBackTowardH[side];
    while (to_set) {
      const int to = NextSquare<side>(to_set);
      const int taken = EnemyOn<side>(p, to);
      const int promotion = (1ULL << to) & kLastRank[side] ? kQueen : 0;
      *list++ = Code(to + back, to, kPawn, taken ? taken : kPawn, promotion);
    }
  }
  return list;
}

template <int side>
MoveCode* QuietMoves(SearchBlock* tree, int ply, MoveCode* list) {
  constexpr int e = 1 - side;
  const BoardState& p = tree->position;
  const uint64_t occupied = p.bitboards[0][0] | p.bitboards[1][0];
  const uint64_t empty = ~occupied;

  const int castle = tree->ply_state[ply].castle[side];
  // The rights imply king and rook at home, but an edited board need not
  // agree with them; never write a king move for a king that is not there.
  if (castle > 0 && p.board[kKingHome[side]] == PieceCodes[side][kKing]) {
    const int home = kKingHome[side];
    const int rook = PieceCodes[side][kRook];
    if ((castle & 1) && !(occupied & kKingSideEmpty[side]) && p.board[kKingSideRookHome[side]] == rook &&
        !IsSquareAttackedBy(tree, home, e) && !IsSquareAttackedBy(tree, home + 1, e) &&
        !IsSquareAttackedBy(tree, home + 2, e))
      *list++ = Code(home, kKingSideTarget[side], kKing);
    if ((castle & 2) && !(occupied & kQueenSideEmpty[side]) && p.board[kQueenSideRookHome[side]] == rook &&
        !IsSquareAttackedBy(tree, home, e) && !IsSquareAttackedBy(tree, home - 1, e) &&
        !IsSquareAttackedBy(tree, home - 2, e))
      *list++ = Code(home, kQueenSideTarget[side], kKing);
  }

  list = PieceMoves<side, kKnight, false>(p, empty, occupied, list);
  list = PieceMoves<side, kBishop, false>(p, empty, occupied, list);
  list = PieceMoves<side, kRook, false>(p, empty, occupied, list);
  list = PieceMoves<side, kQueen, false>(p, empty, occupied, list);
  list = PieceMoves<side, kKing, false>(p, empty, occupied, list);

  const uint64_t pawns = p.bitboards[side][kPawn];
  const uint64_t singles = Forward<side>(pawns) & empty;
  uint64_t doubles = Forward<side>(singles & DoublePushRankMask[side]) & empty;
  while (doubles) {
    const int to = NextSquare<side>(doubles);
    *list++ = Code(to + kBackDouble[side], to, kPawn);
  }
  // The last rank is the scan's first rank for either side, so its steps
  // (the under-promotions) come first and the rest need no rank test.
  uint64_t steps = singles & kLastRank[side];
  while (steps) {
    const int to = NextSquare<side>(steps);
    list = WritePromotions(list, to + kBackPush[side], to, 0, false);
  }
  steps = singles & ~kLastRank[side];
  while (steps) {
    const int to = NextSquare<side>(steps);
    *list++ = Code(to + kBackPush[side], to, kPawn);
  }

  const uint64_t targets = p.bitboards[e][0] & kLastRank[side];
  for (int wing = 0; wing < 2; wing++) {
    uint64_t to_set = (wing == 0 ? CaptureTowardA<side>(pawns) : CaptureTowardH<side>(pawns)) & targets;
    const int back = wing == 0 ? kBackTowardA[side] : kBackTowardH[side];
    while (to_set) {
      const int to = NextSquare<side>(to_set);
      list = WritePromotions(list, to + back, to, EnemyOn<side>(p, to), false);
    }
  }
  return list;
}

// Moves of the men in set onto the squares of targets (a caller-filtered set).
template <int side, int piece>
inline MoveCode* MovesOfMen(uint64_t men, uint64_t targets, uint64_t occupied, MoveCode* list) {
  while (men) {
    const int from = NextSquare<side>(men);
    uint64_t to_set = AttacksFrom<piece>(from, occupied) & targets;
    while (to_set) *list++ = Code(from, NextSquare<side>(to_set), piece);
  }
  return list;
}

template <int side>
inline MoveCode* PawnStepsOf(uint64_t pawns, uint64_t empty, MoveCode* list) {
  uint64_t to_set = Forward<side>(pawns) & empty;
  while (to_set) {
    const int to = NextSquare<side>(to_set);
    *list++ = Code(to + kBackPush[side], to, kPawn, 0, (1ULL << to) & kLastRank[side] ? kQueen : 0);
  }
  return list;
}

template <int side>
MoveCode* CheckingMoves(SearchBlock* tree, MoveCode* list) {
  constexpr int e = 1 - side;
  const BoardState& p = tree->position;
  const int k = p.king_square[e];
  if (k > 63) return list;
  const uint64_t occupied = p.bitboards[0][0] | p.bitboards[1][0];
  const uint64_t empty = ~occupied;
  const uint64_t* own = p.bitboards[side];
  const uint64_t knight_checks = KnightAttacks[k];
  const uint64_t diagonal = BishopAttacks(k, occupied);
  const uint64_t straight = RookAttacks(k, occupied);

  // Direct checks.
  list = MovesOfMen<side, kKnight>(own[kKnight], knight_checks & empty, occupied, list);
  list = MovesOfMen<side, kBishop>(own[kBishop], diagonal & empty, occupied, list);
  list = MovesOfMen<side, kRook>(own[kRook], straight & empty, occupied, list);
  list = MovesOfMen<side, kQueen>(own[kQueen], (diagonal | straight) & empty, occupied, list);
  uint64_t to_set = Forward<side>(own[kPawn]) & empty & PawnAttacks[e][k];
  while (to_set) {
    const int to = NextSquare<side>(to_set);
    *list++ = Code(to + kBackPush[side], to, kPawn);
  }

  // Discovered checks: a man that is the first on one of k's lines with an own
  // slider of that line right behind it.
  uint64_t blockers = diagonal & (own[kRook] | own[kKnight] | own[kPawn]);
  if (blockers) {
    uint64_t behind = BishopAttacks(k, occupied & ~blockers) & (own[kBishop] | own[kQueen]);
    uint64_t kept = 0;
    while (behind) kept |= BetweenSquares[NextSquare<side>(behind)][k] & blockers;
    if (kept) {
      list = MovesOfMen<side, kKnight>(kept & own[kKnight], empty & ~knight_checks, occupied, list);
      list = MovesOfMen<side, kRook>(kept & own[kRook], empty & ~straight, occupied, list);
      list = PawnStepsOf<side>(kept & own[kPawn], empty, list);
    }
  }
  blockers = straight & (own[kKnight] | own[kBishop] | (own[kPawn] & RankMask[RankOf(k)]));
  if (blockers) {
    uint64_t behind = RookAttacks(k, occupied & ~blockers) & (own[kRook] | own[kQueen]);
    uint64_t kept = 0;
    while (behind) kept |= BetweenSquares[NextSquare<side>(behind)][k] & blockers;
    if (kept) {
      list = MovesOfMen<side, kKnight>(kept & own[kKnight], empty & ~knight_checks, occupied, list);
      list = MovesOfMen<side, kBishop>(kept & own[kBishop], empty & ~diagonal, occupied, list);
      list = PawnStepsOf<side>(kept & own[kPawn], empty, list);
    }
  }
  return list;
}

// Evasion moves of non-pinned men of one type onto targets.
template <int side, int piece>
inline MoveCode* EvasionsOf(const SearchBlock* tree, uint64_t targets, uint64_t occupied, MoveCode* list) {
  const BoardState& p = tree->position;
  uint64_t men = p.bitboards[side][piece];
  while (men) {
    const int from = NextSquare<side>(men);
    uint64_t to_set = AttacksFrom<piece>(from, occupied) & targets;
    if (!to_set || IsPinnedToOwnKing(tree, side, from)) continue;
    while (to_set) {
      const int to = NextSquare<side>(to_set);
      *list++ = Code(from, to, piece, EnemyOn<side>(p, to));
    }
  }
  return list;
}

template <int side>
MoveCode* EvasionMoves(SearchBlock* tree, int ply, MoveCode* list) {
  constexpr int e = 1 - side;
  const BoardState& p = tree->position;
  const int k = p.king_square[side];
  if (k > 63) return list;
  const uint64_t occupied = p.bitboards[0][0] | p.bitboards[1][0];
  const uint64_t checkers = AttackersOfSquare(tree, k) & p.bitboards[e][0];

  // The squares behind the king on a checking slider's line look safe only
  // because the king itself blocks them; such retreats are ruled out by step.
  int line[2] = {0, 0};
  uint64_t rest = checkers;
  for (int i = 0; i < 2 && rest; i++) {
    const int sq = LowestBitOf(rest);
    rest &= rest - 1;
    if (EnemyOn<side>(p, sq) != kPawn) line[i] = Direction[sq][k];
  }
  uint64_t to_set = KingAttacks[k] & ~p.bitboards[side][0];
  while (to_set) {
    const int to = NextSquare<side>(to_set);
    const int step = Direction[k][to];
    if (step == line[0] || step == line[1] || IsSquareAttackedBy(tree, to, e)) continue;
    *list++ = Code(k, to, kKing, EnemyOn<side>(p, to));
  }
  // Two checkers leave only king moves; no checker at all (a caller's slip)
  // leaves nothing to block or capture.
  if (!checkers || (checkers & (checkers - 1))) return list;

  const int checker = LowestBitOf(checkers);
  const int checker_type = EnemyOn<side>(p, checker);
  // BetweenSquares holds the whole board for squares on no common line, so a
  // knight (or adjacent pawn) check can only be met by taking the checker.
  uint64_t targets = checkers;
  if (checker_type == kBishop || checker_type == kRook || checker_type == kQueen) targets |= BetweenSquares[checker][k];

  list = EvasionsOf<side, kKnight>(tree, targets, occupied, list);
  list = EvasionsOf<side, kBishop>(tree, targets, occupied, list);
  list = EvasionsOf<side, kRook>(tree, targets, occupied, list);
  list = EvasionsOf<side, kQueen>(tree, targets, occupied, list);

  const uint64_t pawns = p.bitboards[side][kPawn];
  const uint64_t empty_targets = targets & ~occupied;
  const uint64_t singles = Forward<side>(pawns) & ~occupied;
  uint64_t doubles = Forward<side>(singles & DoublePushRankMask[side]) & empty_targets;
  while (doubles) {
    const int to = NextSquare<side>(doubles);
    const int from = to + kBackDouble[side];
    if (!IsPinnedToOwnKing(tree, side, from)) *list++ = Code(from, to, kPawn);
  }
  uint64_t steps = singles & empty_targets;
  while (steps) {
    const int to = NextSquare<side>(steps);
    const int from = to + kBackPush[side];
    if (IsPinnedToOwnKing(tree, side, from)) continue;
    if ((1ULL << to) & kLastRank[side])
      list = WritePromotions(list, from, to, 0, true);
    else
      *list++ = Code(from, to, kPawn);
  }

  const uint64_t ep = EnPassantSet<side>(tree, ply);
  uint64_t capture_targets = (p.bitboards[e][0] | ep) & targets;
  if (ep && checker == tree->ply_state[ply].enpassant_target + kBackPush[side]) capture_targets |= ep;
  if (!capture_targets) return list;
  const uint64_t diagonal_sliders = p.bitboards[e][0] & p.bishops_queens;
  const uint64_t straight_sliders = p.bitboards[e][0] & p.rooks_queens;
  for (int wing = 0; wing < 2; wing++) {
    uint64_t captures = (wing == 0 ? CaptureTowardA<side>(pawns) : CaptureTowardH<side>(pawns)) & capture_targets;
    const int back = wing == 0 ? kBackTowardA[side] : kBackTowardH[side];
    while (captures) {
      const int to = NextSquare<side>(captures);
      const int from = to + back;
      if (IsPinnedToOwnKing(tree, side, from)) continue;
      const int taken = EnemyOn<side>(p, to);
      if (!taken) {
        // En passant empties two squares of one rank (and the captured pawn's
        // diagonals): test the king against every enemy slider afterwards.
        const uint64_t after = occupied ^ (1ULL << from) ^ (1ULL << to) ^ (1ULL << (to + kBackPush[side]));
        if ((BishopAttacks(k, after) & diagonal_sliders) | (RookAttacks(k, after) & straight_sliders)) continue;
        *list++ = Code(from, to, kPawn, kPawn);
      } else if ((1ULL << to) & kLastRank[side]) {
        list = WritePromotions(list, from, to, taken, true);
      } else {
        *list++ = Code(from, to, kPawn, taken);
      }
    }
  }
  return list;
}

}  // namespace

MoveCode* GenCaptureMoves(SearchBlock* tree, int ply, int wtm, MoveCode* list) {
  return wtm ? CaptureMoves<kWhite>(tree, ply, list) : CaptureMoves<kBlack>(tree, ply, list);
}

MoveCode* GenQuietMoves(SearchBlock* tree, int ply, int wtm, MoveCode* list) {
  return wtm ? QuietMoves<kWhite>(tree, ply, list) : QuietMoves<kBlack>(tree, ply, list);
}

MoveCode* GenCheckingMoves(SearchBlock* tree, int, int wtm, MoveCode* list) {
  return wtm ? CheckingMoves<kWhite>(tree, list) : CheckingMoves<kBlack>(tree, list);
}

MoveCode* GenEvasionMoves(SearchBlock* tree, int ply, int wtm, MoveCode* list) {
  return wtm ? EvasionMoves<kWhite>(tree, ply, list) : EvasionMoves<kBlack>(tree, ply, list);
}
