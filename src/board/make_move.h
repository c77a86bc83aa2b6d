// Making and taking back moves. Inline so that the searches use this one copy
// in their inner loops.
#pragma once

#include "board/bits.h"
#include "board/board.h"
#include "board/tables.h"

// The board entry of side's man of type piece: +type White, -type Black.
template <int side>
constexpr int8_t PieceCode(int piece) {
  return static_cast<int8_t>(side == kWhite ? piece : -piece);
}

// King destinations g8 and g1, indexed by side with Black first.
inline constexpr int CastleKingTarget[2] = {62, 6};
// [side][0 king side / 1 queen side][0 home / 1 destination]
inline constexpr int CastleRookSquares[2][2][2] = {{{63, 61}, {56, 59}}, {{7, 5}, {0, 3}}};
// Added to a pawn's destination, this gives the square one step back towards its own side.
inline constexpr int PawnPushOffset[2] = {8, -8};

// Clears the castle right (bit value 1 king side, 2 queen side) taken away by a
// rook leaving or losing its home square.
template <int side>
inline void ClearRookCastleRight(SearchBlock* tree, PlyState& state, int square) {
  // A negative value marks a side that has castled, and its bits must not be read as rights: -1
  // has both set.
  if (state.castle[side] <= 0) return;
  if (square == CastleRookSquares[side][1][0] && (state.castle[side] & 2)) {
    state.castle[side] = static_cast<int8_t>(state.castle[side] & ~2);
    // The key is toggled only when the right was really held, so it leaves the hash exactly once.
    tree->position.hash_key ^= CastleRightKeys[side][1];
  } else if (square == CastleRookSquares[side][0][0] && (state.castle[side] & 1)) {
    state.castle[side] = static_cast<int8_t>(state.castle[side] & ~1);
    tree->position.hash_key ^= CastleRightKeys[side][0];
  }
}

// Moves the rook of a castling move; forward = false takes it back home.
template <int side>
inline void MoveCastlingRook(BoardState& p, int king_to, bool forward) {
  // Any king destination other than the king-side one is taken as queen side.
  const int wing = king_to == CastleKingTarget[side] ? 0 : 1;
  const int home = CastleRookSquares[side][wing][0];
  const int dest = CastleRookSquares[side][wing][1];
  const uint64_t both = SquareBit(home) | SquareBit(dest);
  // Exactly one of the two squares holds the rook, so the same XOR moves it out or back. White's
  // king side flips squares 7 and 5.
  p.bitboards[side][kRook] ^= both;
  p.bitboards[side][0] ^= both;
  p.rooks_queens ^= both;
  // Taking back skips this because TakeBackMoveOf restores the whole hash from its saved copy.
  if (forward) p.hash_key ^= PieceSquareKeys[side][kRook][home] ^ PieceSquareKeys[side][kRook][dest];
  p.board[forward ? home : dest] = 0;
  p.board[forward ? dest : home] = PieceCode<side>(kRook);
}

// The side is a template argument so that every [side] index and pawn offset
// folds to a constant; PlayMove and TakeBackMove pick the copy.
template <int wtm>
__attribute__((always_inline)) inline void PlayMoveOf(SearchBlock* tree, int ply, MoveCode move) {
  // Updates the board, bitboards, counts, material and keys together, reading the state at ply and
  // writing the new one at ply + 1. The move is trusted to fit the position; whether it leaves the
  // king attacked is not tested here.
  BoardState& p = tree->position;
  const int from = MoveFrom(move), to = MoveTo(move), piece = MovePiece(move);
  int captured = MoveCaptured(move);
  const int promotion = MovePromotion(move);
  constexpr int e = 1 - wtm;

  // The key from before the move goes on the mover's list, so this must precede every change to
  // the hash. TakeBackMoveOf drops it again.
  tree->rep_list[wtm][tree->rep_index[wtm]++] = p.hash_key;
  // A local copy of the reversible state, field by field, so that it lives in
  // registers and reaches memory as one store at the end.
  const PlyState& previous = tree->ply_state[ply];
  PlyState next;
  next.enpassant_target = previous.enpassant_target;
  next.castle[0] = previous.castle[0];
  next.castle[1] = previous.castle[1];
  next.fifty_moves = previous.fifty_moves;
  // Both keys are saved under this ply, so the move must be taken back with the same ply.
  tree->save_hash_key[ply] = p.hash_key;
  tree->save_pawn_hash_key[ply] = p.pawn_hash_key;
  // An en-passant chance lasts for one move, so the old target leaves both the state and the key.
  if (next.enpassant_target) {
    p.hash_key ^= EnPassantKeys[next.enpassant_target];
    next.enpassant_target = 0;
  }
  // Stopping at 255 keeps the 8-bit counter from wrapping to 0.
  if (next.fifty_moves < 255) next.fifty_moves++;

  // Must be read before the mover is written to the square: a pawn capture onto an empty square is
  // how en passant is recognised.
  const bool to_was_empty = p.board[to] == 0;
  const uint64_t from_to = SquareBit(from) | SquareBit(to);
  // The mover's own bits have `from` set and `to` clear, so one XOR moves the man, even on a
  // capture.
  p.bitboards[wtm][piece] ^= from_to;
  p.bitboards[wtm][0] ^= from_to;
  p.hash_key ^= PieceSquareKeys[wtm][piece][from] ^ PieceSquareKeys[wtm][piece][to];
  p.board[from] = 0;
  p.board[to] = PieceCode<wtm>(piece);

  switch (piece) {
    case kPawn:
      p.pawn_hash_key ^= PieceSquareKeys[wtm][kPawn][from] ^ PieceSquareKeys[wtm][kPawn][to];
      if (captured == kPawn && to_was_empty) {
        // The captured pawn stands behind the destination: White taking onto 44 removes the pawn
        // on 36.
        const int victim = to + PawnPushOffset[wtm];
        p.bitboards[e][kPawn] &= ~SquareBit(victim);
        p.bitboards[e][0] &= ~SquareBit(victim);
        p.hash_key ^= PieceSquareKeys[e][kPawn][victim];
        p.pawn_hash_key ^= PieceSquareKeys[e][kPawn][victim];
        p.board[victim] = 0;
        p.material_evaluation -= PieceValues[e][kPawn];
        p.counts[e][kPawn]--;
        p.TotalAllPieces--;
        // Keeps the general capture code below from removing a man on `to` as well.
        captured = 0;
      }
      if (promotion) {
        p.material_evaluation += PieceValues[wtm][promotion] - PieceValues[wtm][kPawn];
        p.counts[wtm][kPawn]--;
        // The pawn has already been moved to the last rank in the bitboards and both keys, so it
        // is removed from there and the new man put in its place.
        p.bitboards[wtm][kPawn] &= ~SquareBit(to);
        p.hash_key ^= PieceSquareKeys[wtm][kPawn][to] ^ PieceSquareKeys[wtm][promotion][to];
        p.pawn_hash_key ^= PieceSquareKeys[wtm][kPawn][to];
        p.board[to] = PieceCode<wtm>(promotion);
        // Slot 0 counts units of pieces without pawns, so the promoted man is added and no pawn is
        // subtracted.
        p.counts[wtm][0] = static_cast<int8_t>(p.counts[wtm][0] + PieceUnits[promotion]);
        p.counts[wtm][promotion]++;
        p.bitboards[wtm][promotion] |= SquareBit(to);
        if (promotion == kBishop || promotion == kQueen) p.bishops_queens |= SquareBit(to);
        if (promotion == kRook || promotion == kQueen) p.rooks_queens |= SquareBit(to);
      } else if ((to - from == 16 || from - to == 16) && (EnPassantNeighbours[to] & p.bitboards[e][kPawn])) {
        // The target is the square passed over: 12 to 28 gives 20. It is set only when an enemy
        // pawn stands on a neighbouring square, so other double steps leave no en-passant key in
        // the hash.
        next.enpassant_target = static_cast<uint8_t>(to + PawnPushOffset[wtm]);
        p.hash_key ^= EnPassantKeys[next.enpassant_target];
      }
      next.fifty_moves = 0;
      break;
    case kKnight:
      break;
    case kBishop:
      // An XOR would fail here: when a bishop or queen is captured, the shared set already has the
      // `to` bit, and flipping it would lose the mover.
      p.bishops_queens = (p.bishops_queens & ~SquareBit(from)) | SquareBit(to);
      break;
    case kRook:
      p.rooks_queens = (p.rooks_queens & ~SquareBit(from)) | SquareBit(to);
      // Only a rook leaving its home square costs a right; the helper ignores other squares.
      ClearRookCastleRight<wtm>(tree, next, from);
      break;
    case kQueen:
      p.bishops_queens = (p.bishops_queens & ~SquareBit(from)) | SquareBit(to);
      p.rooks_queens = (p.rooks_queens & ~SquareBit(from)) | SquareBit(to);
      break;
    case kKing:
      p.king_square[wtm] = to;
      if (next.castle[wtm] > 0) {
        // Any king move gives up both wings, so the key of each right still held is removed.
        if (next.castle[wtm] & 2) p.hash_key ^= CastleRightKeys[wtm][1];
        if (next.castle[wtm] & 1) p.hash_key ^= CastleRightKeys[wtm][0];
        if (to - from == 2 || from - to == 2) {
          // Castling at ply 3 stores -3, which ends the rights and records when it happened. At
          // ply 0 the value is plain 0.
          next.castle[wtm] = static_cast<int8_t>(-ply);
          MoveCastlingRook<wtm>(p, to, true);
        } else {
          next.castle[wtm] = 0;
        }
      }
      break;
  }

  // Ordinary captures only. The board entry already shows the mover, so just the victim's bits,
  // counts and keys are removed.
  if (captured) {
    next.fifty_moves = 0;
    p.TotalAllPieces--;
    p.hash_key ^= PieceSquareKeys[e][captured][to];
    p.bitboards[e][captured] &= ~SquareBit(to);
    p.bitboards[e][0] &= ~SquareBit(to);
    p.material_evaluation -= PieceValues[e][captured];
    p.counts[e][captured]--;
    if (captured != kPawn) p.counts[e][0] = static_cast<int8_t>(p.counts[e][0] - PieceUnits[captured]);
    // The man now standing on `to` is the promoted one, and it decides which slider bits must
    // survive.
    const int mover = promotion ? promotion : piece;
    switch (captured) {
      case kPawn:
        p.pawn_hash_key ^= PieceSquareKeys[e][kPawn][to];
        break;
      case kBishop:
        // The slider sets are shared by both sides, so the bit is cleared only if the capturing
        // man does not belong there too. A knight taking a bishop clears it, a queen taking one
        // keeps it.
        if (mover != kBishop && mover != kQueen) p.bishops_queens &= ~SquareBit(to);
        break;
      case kRook:
        if (mover != kRook && mover != kQueen) p.rooks_queens &= ~SquareBit(to);
        // A rook taken at home costs its owner that castle right. A rook going from 7 to 63 to
        // take a rook can end a right on both sides.
        ClearRookCastleRight<e>(tree, next, to);
        break;
      case kQueen:
        if (mover != kQueen) {
          // A queen is in both sets, and each is judged separately: a rook taking her clears the
          // diagonal set and keeps the straight one.
          if (mover != kBishop) p.bishops_queens &= ~SquareBit(to);
          if (mover != kRook) p.rooks_queens &= ~SquareBit(to);
        }
        break;
      default:
        break;
    }
  }
  // The entry at ply stays untouched, so taking the move back needs no repair of castle rights,
  // en-passant target or fifty-move count.
  PlyState& stored = tree->ply_state[ply + 1];
  stored.enpassant_target = next.enpassant_target;
  stored.castle[0] = next.castle[0];
  stored.castle[1] = next.castle[1];
  stored.fifty_moves = next.fifty_moves;
}

template <int wtm>
__attribute__((always_inline)) inline void TakeBackMoveOf(SearchBlock* tree, int ply, MoveCode move) {
  // Reverses PlayMoveOf for the latest move played, given the same ply and move code. Keys come
  // from the saved copies, while board, counts and bitboards are undone step by step.
  BoardState& p = tree->position;
  const int from = MoveFrom(move), to = MoveTo(move), piece = MovePiece(move);
  int captured = MoveCaptured(move);
  const int promotion = MovePromotion(move);
  constexpr int e = 1 - wtm;

  p.hash_key = tree->save_hash_key[ply];
  p.pawn_hash_key = tree->save_pawn_hash_key[ply];
  tree->rep_index[wtm]--;

  const uint64_t from_to = SquareBit(from) | SquareBit(to);
  p.bitboards[wtm][0] ^= from_to;
  p.board[to] = 0;
  // The move code names the man that left `from`, so a promotion puts a pawn back here.
  p.board[from] = PieceCode<wtm>(piece);

  switch (piece) {
    case kPawn:
      // The mover covered `to`, so its former emptiness can't be read from the board; the target
      // kept at this ply identifies en passant instead.
      if (captured == kPawn && tree->ply_state[ply].enpassant_target == to) {
        const int victim = to + PawnPushOffset[wtm];
        p.bitboards[e][kPawn] |= SquareBit(victim);
        p.bitboards[e][0] |= SquareBit(victim);
        p.board[victim] = PieceCode<e>(kPawn);
        p.material_evaluation += PieceValues[e][kPawn];
        p.counts[e][kPawn]++;
        p.TotalAllPieces++;
        captured = 0;
      }
      if (promotion) {
        // The pawn bitboard holds nothing on `to` after a promotion, so an XOR of both squares
        // would leave a false pawn there.
        p.bitboards[wtm][kPawn] |= SquareBit(from);
        p.bitboards[wtm][promotion] &= ~SquareBit(to);
        p.material_evaluation -= PieceValues[wtm][promotion] - PieceValues[wtm][kPawn];
        p.counts[wtm][0] = static_cast<int8_t>(p.counts[wtm][0] - PieceUnits[promotion]);
        p.counts[wtm][promotion]--;
        p.counts[wtm][kPawn]++;
        if (promotion == kBishop || promotion == kQueen) p.bishops_queens &= ~SquareBit(to);
        if (promotion == kRook || promotion == kQueen) p.rooks_queens &= ~SquareBit(to);
      } else {
        p.bitboards[wtm][kPawn] ^= from_to;
      }
      break;
    case kKnight:
      p.bitboards[wtm][kKnight] ^= from_to;
      break;
    case kBishop:
      p.bitboards[wtm][kBishop] ^= from_to;
      // Here XOR is right, because `to` surely holds the mover's bit. If the victim was a slider
      // too, its bit is set again further down.
      p.bishops_queens ^= from_to;
      break;
    case kRook:
      p.bitboards[wtm][kRook] ^= from_to;
      p.rooks_queens ^= from_to;
      break;
    case kQueen:
      p.bitboards[wtm][kQueen] ^= from_to;
      p.bishops_queens ^= from_to;
      p.rooks_queens ^= from_to;
      break;
    case kKing:
      p.bitboards[wtm][kKing] ^= from_to;
      p.king_square[wtm] = from;
      // A two-square king move is enough to recognise castling, so the rook goes home as well.
      if (to - from == 2 || from - to == 2) MoveCastlingRook<wtm>(p, to, false);
      break;
  }

  // Runs after the mover has left, since both may use the same board entry and slider bit.
  if (captured) {
    p.TotalAllPieces++;
    p.bitboards[e][captured] |= SquareBit(to);
    p.bitboards[e][0] |= SquareBit(to);
    p.board[to] = PieceCode<e>(captured);
    p.material_evaluation += PieceValues[e][captured];
    p.counts[e][captured]++;
    if (captured != kPawn) p.counts[e][0] = static_cast<int8_t>(p.counts[e][0] + PieceUnits[captured]);
    if (captured == kBishop || captured == kQueen) p.bishops_queens |= SquareBit(to);
    if (captured == kRook || captured == kQueen) p.rooks_queens |= SquareBit(to);
  }
}

// Branches on the side once, so the chosen copy needs no further side tests. Any nonzero wtm means
// White.
__attribute__((always_inline)) inline void PlayMove(SearchBlock* tree, int ply, MoveCode move, int wtm) {
  if (wtm)
    PlayMoveOf<kWhite>(tree, ply, move);
  else
    PlayMoveOf<kBlack>(tree, ply, move);
}

// Moves must be taken back in reverse order, as the repetition index and the board are stepped
// back from their current state.
__attribute__((always_inline)) inline void TakeBackMove(SearchBlock* tree, int ply, MoveCode move, int wtm) {
  if (wtm)
    TakeBackMoveOf<kWhite>(tree, ply, move);
  else
    TakeBackMoveOf<kBlack>(tree, ply, move);
}

// Plays a move for good at ply 0 and copies the resulting state back to ply 0. The repetition
// lists may be emptied or shortened on the way, so TakeBackMove can't undo it.
void PlayMoveAtRoot(SearchBlock* tree, MoveCode move, int wtm);
