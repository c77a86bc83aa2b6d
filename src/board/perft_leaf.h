// Legality of a move at perft's last ply, mostly without making it: the same
// answer as making the move and asking whether the mover's king is attacked.
#pragma once

#include <cstdint>

#include "board/attacks.h"
#include "board/bits.h"
#include "board/board.h"
#include "board/make_move.h"
#include "board/tables.h"

// What a last-ply node's moves are judged by, worked out once per node.
struct LeafGuard {
  uint64_t pinned;  // the mover's men pinned to its king
  int king;         // the mover's king square
  bool make_each;   // every move is made and tested
};

// Made, tested and taken back: exact for every move.
template <int wtm>
inline bool LegalByMaking(SearchBlock* tree, int ply, MoveCode move) {
  PlayMoveOf<wtm>(tree, ply, move);
  const bool legal = !KingInCheck(tree, wtm);
  TakeBackMoveOf<wtm>(tree, ply, move);
  return legal;
}

template <int wtm>
inline LeafGuard PrepareLeafGuard(const SearchBlock* tree) {
  const BoardState& p = tree->position;
  const int king = p.king_square[wtm];
  const uint64_t kings = p.bitboards[wtm][kKing];
  // In check, several ways out need care; an edited board may hold no king or
  // two (taking back either king's move then moves the king square): all rare,
  // so those nodes keep making every move.
  if (king == kNoSquare || (kings & (kings - 1)) || IsSquareAttackedBy(tree, king, 1 - wtm)) return {0, king, true};
  return {PinnedMen(tree, wtm), king, false};
}

template <int wtm>
inline bool LeafMoveIsLegal(SearchBlock* tree, int ply, const LeafGuard& guard, MoveCode move) {
  if (guard.make_each) return LegalByMaking<wtm>(tree, ply, move);
  const BoardState& p = tree->position;
  const int from = MoveFrom(move), to = MoveTo(move), piece = MovePiece(move);
  if (piece == kKing) {
    // Lifted off, the king no longer hides the squares behind it on a
    // slider's line. Castling needs no more: the king is not in check, and
    // the generator tested the squares it crosses.
    const uint64_t occupied = (p.bitboards[0][0] | p.bitboards[1][0]) ^ SquareBit(from);
    return !IsSquareAttackedWith(tree, to, 1 - wtm, occupied);
  }
  // En passant empties two squares, one of them beside the mover's path.
  if (piece == kPawn && MoveCaptured(move) == kPawn && p.board[to] == 0) return LegalByMaking<wtm>(tree, ply, move);
  // A pinned man stays legal only on its line through the king.
  return !(guard.pinned & SquareBit(from)) || Direction[guard.king][to] == Direction[guard.king][from];
}
