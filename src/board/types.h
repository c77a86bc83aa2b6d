// Small types shared by every subsystem: move codes, sides and pieces, and the
// per-ply records that the search record embeds.
#pragma once

#include <cstdint>

using MoveCode = int32_t;

enum Side : int { kBlack = 0, kWhite = 1 };
enum PieceType : int { kEmpty = 0, kPawn = 1, kKnight = 2, kBishop = 3, kRook = 4, kQueen = 5, kKing = 6 };

constexpr int kNoSquare = 64;

// Move code layout: from 0-5, to 6-11, piece 12-14, captured 15-17, promotion 18-20.
constexpr int MoveFrom(MoveCode m) { return m & 63; }
constexpr int MoveTo(MoveCode m) { return (m >> 6) & 63; }
constexpr int MovePiece(MoveCode m) { return (m >> 12) & 7; }
constexpr int MoveCaptured(MoveCode m) { return (m >> 15) & 7; }
constexpr int MovePromotion(MoveCode m) { return (m >> 18) & 7; }
constexpr bool MoveIsCapture(MoveCode m) { return (m & 0x38000) != 0; }
constexpr bool MoveIsTactical(MoveCode m) { return (m & 0x1f8000) != 0; }
constexpr MoveCode EncodeMove(int from, int to, int piece, int captured = 0, int promotion = 0) {
  return from | (to << 6) | (piece << 12) | (captured << 15) | (promotion << 18);
}
constexpr bool MoveIsCastle(MoveCode m) {
  return MovePiece(m) == kKing && (MoveFrom(m) - MoveTo(m) == 2 || MoveTo(m) - MoveFrom(m) == 2);
}

constexpr int FileOf(int sq) { return sq & 7; }
constexpr int RankOf(int sq) { return sq >> 3; }
constexpr int SquareAt(int file, int rank) { return rank * 8 + file; }

// Cached result of a pawn-structure evaluation (one per pawn configuration).
struct alignas(8) PawnStructureRecord {
  uint64_t key;
  int32_t score_mg;
  int32_t score_eg;
  uint8_t defects[4][2];  // shelter defects per file group (f-h, d-f, c-e, a-c) and side
  uint8_t pawn_files[2];
  uint8_t passed_files[2];
};

// A principal variation: moves by ply, where the line ends and why.
struct VariationPath {
  int32_t moves[65];
  uint8_t source;  // 0 searched, 1 exact hash hit, 2 tablebase result
  uint8_t length;
  uint8_t depth;
};

struct MovePickerState {
  int32_t phase;
  int32_t remaining;  // good captures still to hand out
  MoveCode* next;
};

struct KillerPair {
  MoveCode move1;  // newest
  MoveCode move2;
};
