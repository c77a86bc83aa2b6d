// Attack queries, static exchange and pins on the position of a search record.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/tables.h"

inline int IsSquareAttackedBy(const SearchBlock* tree, int square, int side) {
  const BoardState& p = tree->position;
  const uint64_t* own = p.bitboards[side];
  if (PawnAttacks[1 - side][square] & own[kPawn]) return 1;
  if (KnightAttacks[square] & own[kKnight]) return 1;
  const uint64_t occupied = p.bitboards[0][0] | p.bitboards[1][0];
  if (BishopAttacks(square, occupied) & p.bishops_queens & own[0]) return 1;
  if (RookAttacks(square, occupied) & p.rooks_queens & own[0]) return 1;
  if (KingAttacks[square] & own[kKing]) return 1;
  return 0;
}

uint64_t AttackersOfSquare(const SearchBlock* tree, int square);
int StaticExchangeScore(const SearchBlock* tree, int from, int to, int wtm);
int IsPinnedToOwnKing(const SearchBlock* tree, int side, int square);

extern const int32_t ExchangeValues[7];
