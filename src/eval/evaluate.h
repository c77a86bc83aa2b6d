// The static evaluation: the driver, every term it is built from (the score
// command and the book call them one by one), the fixed tables and the
// king-safety table, the trojan-check flag, and the score command.
#pragma once

#include <cstdint>

#include "board/board.h"

// Fixed tables of the driver.
extern int32_t MaterialImbalanceTable[9][9];  // [major][minor]; changed by `scale`
extern const int32_t KingEdgeTable[64];
extern const int8_t BishopKnightCornerTable[2][64];  // [0] light bishop, [1] dark bishop
extern const uint8_t SquareColour[64];               // 1 on dark squares

// [shelter defects][tropism], built from rows 94 and 95.
extern int32_t KingSafetyTable[16][16];
void BuildKingSafetyTable();

// Armed before every search by RefreshTrojanCheckFlag; cleared by a new game.
extern int32_t TrojanCheckFlag;
int RefreshTrojanCheckFlag(SearchBlock* tree);

// For the side to move, always within kEvaluationLimit (board/score.h).
int EvaluatePosition(SearchBlock* tree, int ply, int wtm, int alpha, int beta);

// Material.
void EvalTermMaterial(SearchBlock* tree, int wtm);
void EvalTermMaterialSide(SearchBlock* tree, int side);
int SideCanForceWin(SearchBlock* tree, int side);
void ScoreLoneKingDrive(SearchBlock* tree, int side);

// Pawns. The structure term writes into tree->pawn_score; the others add to
// the accumulators.
void EvalTermPawnStructure(SearchBlock* tree, int side);
void EvalTermPassedPawns(SearchBlock* tree, int side);
void ScorePawnRaces(SearchBlock* tree, int wtm);
int PawnRaceSquareTest(int mover_is_pawn_side, int own_king_square, int enemy_king_square);

// Pieces, kings and development.
void EvalTermKnights(SearchBlock* tree, int side);
void EvalTermBishops(SearchBlock* tree, int side);
void EvalTermRooks(SearchBlock* tree, int side);
void EvalTermQueens(SearchBlock* tree, int side);
void EvalTermKings(SearchBlock* tree, int ply, int side);
void EvalTermDevelopment(SearchBlock* tree, int ply, int side);

// The key a cached pawn record carries for tree's pawns. It differs from
// pawn_hash_key by a stamp that changes whenever the parameters change, so
// that every record cached before a change (in the shared table and in every
// search record's copy) no longer matches.
extern uint64_t PawnRecordStamp;
inline uint64_t PawnRecordKey(const SearchBlock* tree) { return tree->position.pawn_hash_key ^ PawnRecordStamp; }
void InvalidatePawnRecords();

// Makes tree's pawn-record copy the record of its current pawns, from the
// shared table when it holds it, else computed (and stored in the table).
void LoadPawnRecord(SearchBlock* tree);
