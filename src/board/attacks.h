// Attack queries, static exchange and pins on the position of a search record.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/tables.h"

// Whether side attacks square when the men stand on `occupied`, which may
// differ from the board's (a king lifted off to test where it can go).
inline int IsSquareAttackedWith(const SearchBlock* tree, int square, int side, uint64_t occupied) {
  const BoardState& p = tree->position;
  const uint64_t* own = p.bitboards[side];
  if (PawnAttacks[1 - side][square] & own[kPawn]) return 1;
  if (KnightAttacks[square] & own[kKnight]) return 1;
  // The lookup with no blockers is the slice's first entry (a cheap load):
  // when no slider of side stands on these lines the occupancy lookup is skipped.
  const uint64_t diagonal = p.bishops_queens & own[0], straight = p.rooks_queens & own[0];
  if ((BishopAttacks(square, 0) & diagonal) && (BishopAttacks(square, occupied) & diagonal)) return 1;
  if ((RookAttacks(square, 0) & straight) && (RookAttacks(square, occupied) & straight)) return 1;
  if (KingAttacks[square] & own[kKing]) return 1;
  return 0;
}

inline int IsSquareAttackedBy(const SearchBlock* tree, int square, int side) {
  const BoardState& p = tree->position;
  return IsSquareAttackedWith(tree, square, side, p.bitboards[0][0] | p.bitboards[1][0]);
}

// Whether side's king is attacked; a king square of 64 (no king, in a set-up
// being edited) is never attacked.
inline bool KingInCheck(const SearchBlock* tree, int side) {
  const int k = tree->position.king_square[side];
  return k < 64 && IsSquareAttackedBy(tree, k, 1 - side);
}

uint64_t AttackersOfSquare(const SearchBlock* tree, int square);
int StaticExchangeScore(const SearchBlock* tree, int from, int to, int wtm);
int IsPinnedToOwnKing(const SearchBlock* tree, int side, int square);
// Side's men that are pinned to its king: each is the only man between the
// king and an enemy slider of that line. Empty when side has no king square.
uint64_t PinnedMen(const SearchBlock* tree, int side);

extern const int32_t ExchangeValues[7];
