// The position, the per-thread search record that carries it, position keys and
// the operations that set up, rebuild and show a position.
#pragma once

#include <cstdint>
#include <cstdio>

#include "board/types.h"

struct BoardState {
  uint64_t bitboards[2][7];  // per side: [0] all men, [1..6] pawns .. king
  uint64_t rooks_queens;
  uint64_t bishops_queens;
  uint64_t hash_key;
  uint64_t pawn_hash_key;
  int32_t material_evaluation;
  int32_t king_square[2];
  int8_t board[64];
  int8_t counts[2][7];  // [0] "pieces" units, [1] pawns, [2..6] knights .. kings
  int8_t TotalAllPieces;
};

struct PlyState {
  uint8_t enpassant_target;  // 0 = none
  int8_t castle[2];          // 1 king side, 2 queen side; -p = castled at ply p
  uint8_t fifty_moves;
};

constexpr int kMaxPly = 64;
constexpr int kPlyCount = 65;  // plies 0..64
constexpr int kScratchPly = 65;
constexpr int kRepListSize = 128;
constexpr int kMoveListSize = 5120;
constexpr int kMaxThreadSlots = 1024;

struct SearchBlock {
  BoardState position;
  uint64_t save_hash_key[67];
  uint64_t rep_list[2][kRepListSize];
  uint64_t all_pawns;
  uint64_t nodes_searched;
  uint64_t save_pawn_hash_key[67];
  PawnStructureRecord pawn_score;
  PlyState ply_state[68];
  MovePickerState next_status[kPlyCount];
  VariationPath pv[kPlyCount];
  int32_t rep_index[2];
  int32_t current_move[kPlyCount];
  int32_t hash_move[kPlyCount];
  MoveCode* last[kPlyCount];
  uint32_t FailHighCount;
  uint32_t FailHighFirstCount;
  uint32_t EvaluationCount;
  uint32_t EgtbProbeCount;
  uint32_t EgtbHitCount;
  uint32_t CheckExtensionCount;
  uint32_t QuiescenceCheckCount;
  uint32_t ReduceCandidateCount;
  uint32_t ReductionCount;
  KillerPair killers[kPlyCount];
  MoveCode move_list[kMoveListSize];
  int32_t sort_value[256];
  uint8_t in_check[kPlyCount];
  uint8_t picked_phase[kPlyCount];
  int32_t split_value;
  int32_t tropism[2];
  int32_t attacking_material[2];
  int32_t score_mg, score_eg;
  int32_t root_move_index;
  int32_t SplitPointLock;
  int32_t thread_id;
  int32_t stop;
  char root_move_text[16];
  char root_move_count_text[20];
  SearchBlock* children[kMaxThreadSlots];
  SearchBlock* parent;
  int32_t split_thread_count;
  int32_t alpha, beta, value, side, depth, ply;
  int32_t in_use;
};

extern const int32_t PieceValues[2][7];
extern const int32_t PieceUnits[7];
extern const int32_t PieceCodes[2][7];

// Position keys; drawn once by FillZobristKeys and read-only afterwards.
extern uint64_t PieceSquareKeys[2][7][64];
extern uint64_t CastleRightKeys[2][2];
extern uint64_t EnPassantKeys[65];
extern uint64_t SideToMoveKeys[2];

uint32_t DrawRandom32();
uint64_t DrawRandom64();
void FillZobristKeys();

void RebuildDerivedBoardData(SearchBlock* tree);
void PrintBoardDiagram(FILE* stream, BoardState position);
// True where no sequence of legal moves can mate: kings alone, a king and one
// minor piece against a bare king, or only bishops, all on squares of one colour.
bool MateIsImpossible(const BoardState& position);

// Builds every table the board code needs, in the order they depend on each other.
void InitializeBoardTables();
